#pragma once

// Random documents of quotes, lists and items holding any kind of block in any place: headings,
// code blocks, rules, unknown nodes with and without content, empty items, lists and quotes.

#include <random>
#include <string>

#include "rich_text/model.h"

namespace rt_test {

class RandomTrees {
public:
    explicit RandomTrees(unsigned seed) : random_(seed) {}

    // A document of one to three top-level blocks, containers nested at most `depth` deep.
    rich_text::Json doc(int depth = 3) {
        rich_text::Json doc = {{"type", "doc"}, {"content", rich_text::Json::array()}};
        const int count = 1 + pick(3);
        for (int b = 0; b < count; ++b) doc["content"].push_back(block(depth));
        return doc;
    }

private:
    using Json = rich_text::Json;

    int pick(int n) { return static_cast<int>(random_() % static_cast<unsigned>(n)); }

    Json text_node(const char* type) {
        Json node = {{"type", type}};
        if (pick(3)) node["content"] = Json::array({{{"type", "text"}, {"text", "t" + std::to_string(counter_++)}}});
        return node;
    }

    Json block(int depth) {
        switch (pick(depth > 0 ? 9 : 6)) {
        case 0: return text_node("paragraph");
        case 1: {
            Json heading = text_node("heading");
            heading["attrs"] = {{"level", 2}};
            return heading;
        }
        case 2: return text_node("codeBlock");
        case 3: return Json{{"type", "horizontalRule"}};
        case 4: return Json{{"type", "agentRequest"}, {"attrs", {{"id", counter_++}}}};
        case 5: return Json{{"type", "wrapper"}, {"content", Json::array({text_node("paragraph")})}};
        default: break;
        }
        static const char* const containers[] = {"blockquote", "bulletList", "orderedList", "taskList"};
        const std::string type = containers[pick(4)];
        Json node = {{"type", type}, {"content", Json::array()}};
        const int children = pick(4);
        for (int c = 0; c < children; ++c) {
            if (type == "blockquote") {
                node["content"].push_back(block(depth - 1));
                continue;
            }
            Json item = {{"type", type == "taskList" ? "taskItem" : "listItem"}, {"content", Json::array()}};
            const int blocks = pick(4);
            for (int b = 0; b < blocks; ++b) item["content"].push_back(block(depth - 1));
            node["content"].push_back(std::move(item));
        }
        return node;
    }

    std::mt19937 random_;
    int counter_ = 0;
};

}  // namespace rt_test
