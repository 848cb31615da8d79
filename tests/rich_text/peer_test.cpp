// The ProseMirror JSON codec against the reference implementation (npm prosemirror-model,
// tests/rich_text/peer) with a schema of the editor's node and mark names.

#include <QDir>
#include <QProcess>
#include <QStandardPaths>
#include <QtTest>

#include "rich_text/model.h"
#include "support/test_support.h"

using namespace rich_text;

namespace {
// These spell out every attribute the peer's schema knows, null ones included, because the test
// expects them back from the peer exactly as sent. An attribute left out here could return filled
// in and fail the comparison.
const char* const complete_docs[] = {
    R"({"type":"doc","content":[{"type":"heading","attrs":{"level":2},"content":[{"type":"text","text":"T"},{"type":"text","text":"b","marks":[{"type":"bold"},{"type":"italic"}]}]}]})",
    R"({"type":"doc","content":[{"type":"paragraph","content":[{"type":"text","text":"l","marks":[{"type":"link","attrs":{"href":"https://a.b","target":"_blank","rel":null,"class":"c"}}]},{"type":"hardBreak"},{"type":"mention","attrs":{"id":"u1","label":"Ann"}},{"type":"text","text":" x"}]}]})",
    // Containers of several blocks first in a quote or an item.
    R"({"type":"doc","content":[{"type":"blockquote","content":[{"type":"bulletList","content":[{"type":"listItem","content":[{"type":"paragraph","content":[{"type":"text","text":"a"}]}]},{"type":"listItem","content":[{"type":"paragraph","content":[{"type":"text","text":"b"}]}]}]}]}]})",
    R"({"type":"doc","content":[{"type":"blockquote","content":[{"type":"blockquote","content":[{"type":"paragraph","content":[{"type":"text","text":"a"}]},{"type":"paragraph","content":[{"type":"text","text":"b"}]}]}]}]})",
    R"({"type":"doc","content":[{"type":"taskList","content":[{"type":"taskItem","attrs":{"checked":true},"content":[{"type":"paragraph"},{"type":"blockquote","content":[{"type":"paragraph","content":[{"type":"text","text":"a"}]},{"type":"paragraph","content":[{"type":"text","text":"b"}]}]}]}]}]})",
    R"({"type":"doc","content":[{"type":"bulletList","content":[{"type":"listItem","content":[{"type":"paragraph","content":[{"type":"text","text":"a"}]},{"type":"orderedList","attrs":{"start":4},"content":[{"type":"listItem","content":[{"type":"paragraph"}]},{"type":"listItem","content":[{"type":"paragraph"},{"type":"blockquote","content":[{"type":"paragraph"}]}]}]}]}]},{"type":"taskList","content":[{"type":"taskItem","attrs":{"checked":true},"content":[{"type":"paragraph"}]}]},{"type":"horizontalRule"},{"type":"agentRequest","attrs":{"id":3}},{"type":"codeBlock","attrs":{"language":null},"content":[{"type":"text","text":"a\nb"}]}]})",
};

// Documents the editor writes after editing: they must load there and mean the same.
std::vector<Json> edited_docs() {
    // Both results come from one document edited step by step, so the second snapshot also
    // contains the edits of the first.
    std::vector<Json> out;
    RichDocument d = RichDocument::ensure_trailing_paragraph(RichDocument::from_json(Json::parse(complete_docs[2])));
    d.selection = Selection::caret({0, 1});
    d.insert_text("bc\n");
    d.insert_text("- x");
    // The last block is looked up by count, since the insertions above may have added blocks.
    d.selection = Selection::caret({d.blocks.size() - 1, 0});
    d.insert_text("1. y **z**");
    // The first block began as "a" and got "bc" behind it, so this range covers "ab". Underline
    // and link then lie on the same two characters.
    d.selection = {{0, 0}, {0, 2}};
    d.toggle_mark("underline");
    d.set_link("https://q");
    out.push_back(RichDocument::to_json(d.blocks));
    d.selection = Selection::caret({2, 0});
    d.indent();
    d.toggle_quote();
    d.selection = Selection::caret({d.blocks.size() - 1, 1});
    // The space matters: an @ straight after a letter opens no mention query.
    d.insert_text(" @");
    d.insert_mention("u2", "Bob");
    out.push_back(RichDocument::to_json(d.blocks));
    return out;
}
}  // namespace

class PeerTest : public QObject {
    Q_OBJECT

private:
    // Sends the request to a Node script on standard input and parses its standard output as the
    // answer. Each failure on the way ends the run through qFatal, so a missing peer cannot pass
    // for a successful test.
    Json run_peer(const Json& request) {
        const QString folder = test_support::source_dir() + QStringLiteral("/tests/rich_text/peer");
        if (!QDir(folder + QStringLiteral("/node_modules/prosemirror-model")).exists())
            qFatal("the peer's node packages are missing: run scripts/peers.sh");
        const QString node = QStandardPaths::findExecutable(QStringLiteral("node"));
        if (node.isEmpty()) qFatal("node is not installed");
        QProcess process;
        // The script is named by a relative path, so the process has to start in its folder.
        process.setWorkingDirectory(folder);
        process.start(node, {QStringLiteral("roundtrip.mjs")});
        process.write(QByteArray::fromStdString(request.dump()));
        // Closing the channel marks the end of the input; a script that reads to the end would
        // otherwise wait until the timeout.
        process.closeWriteChannel();
        if (!process.waitForFinished(60000)) qFatal("the peer did not finish");
        // Standard error is kept apart from standard output, so messages from Node do not mix with
        // the JSON but still appear in the failure text.
        const QByteArray errors = process.readAllStandardError();
        if (process.exitCode() != 0) qFatal("the peer failed: %s", errors.constData());
        return Json::parse(process.readAllStandardOutput().toStdString());
    }

private Q_SLOTS:
    void codec_matches_prosemirror_model() {
        Json request = {{"ours", Json::array()}};
        std::vector<Json> complete;
        for (const char* text : complete_docs) {
            complete.push_back(RichDocument::to_json(RichDocument::from_json(Json::parse(text))));
            // The codec is checked on its own first, so a fault here is not mistaken for a
            // disagreement with the peer.
            QVERIFY2(json_equal(complete.back(), Json::parse(text)), text);
            request["ours"].push_back(complete.back());
        }
        const std::vector<Json> edited = edited_docs();
        for (const Json& doc : edited) request["ours"].push_back(doc);

        const Json answer = run_peer(request);
        const Json& ours = answer.at("ours");
        // The answers are matched to the documents by position: six complete ones, then two edited
        // ones. The equal count also keeps complete[i] within its bounds.
        QCOMPARE(ours.size(), complete.size() + edited.size());
        for (size_t i = 0; i < ours.size(); ++i) {
            // For the edited documents the peer's own verdict is what ties its result to the
            // input, as the exact comparison below covers the complete ones alone.
            QVERIFY2(ours[i].at("same").get<bool>(), ours[i].dump().c_str());
            const Json& back = ours[i].at("json");
            if (i < complete.size()) {
                // Documents with every attribute of the schema come back unchanged.
                QVERIFY2(json_equal(back, complete[i]), back.dump().c_str());
            }
            // What the peer writes reads back through the codec unchanged.
            QVERIFY2(json_equal(RichDocument::to_json(RichDocument::from_json(back)), back), back.dump().c_str());
        }
        // The opposite direction: documents that come from the peer must survive reading and
        // writing here.
        for (const Json& theirs : answer.at("theirs")) {
            const Json again = RichDocument::to_json(RichDocument::from_json(theirs));
            QVERIFY2(json_equal(again, theirs), again.dump().c_str());
        }
        // With an empty list the loop above would check nothing and still pass.
        QVERIFY(!answer.at("theirs").empty());
    }
};

// The test needs no window, so it runs on a core application without a display.
QTEST_GUILESS_MAIN(PeerTest)
#include "peer_test.moc"
