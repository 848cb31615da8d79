/*
 * Holds one JSON document as a string constant that tests and the bench can parse, so they work on
 * the same content.
 */
#pragma once

// A document of every block kind, mark, chip and list, for the window tests and the bench.

namespace rt_test {

// In a raw string the backslashes reach the JSON parser untouched, so \n and \" in the code block
// are JSON escapes. The literal ends at the first closing parenthesis followed directly by a
// double quote, so a text value ending in a parenthesis would cut it short unless the literal gets
// a delimiter. The ordered list starts at 3 to match its items' wording, "Third" and "Fourth". The
// agentRequest and table nodes stand for types without a block kind of their own, which the editor
// keeps as opaque blocks. Line breaks between nodes are plain JSON whitespace.
inline const char* sample_document = R"({"type":"doc","content":[
  {"type":"heading","attrs":{"level":2},"content":[{"type":"text","text":"Release plan"}]},
  {"type":"paragraph","content":[
    {"type":"text","text":"Plain, "},{"type":"text","text":"bold","marks":[{"type":"bold"}]},
    {"type":"text","text":", "},{"type":"text","text":"italic","marks":[{"type":"italic"}]},
    {"type":"text","text":", "},{"type":"text","text":"struck","marks":[{"type":"strike"}]},
    {"type":"text","text":", "},{"type":"text","text":"underlined","marks":[{"type":"underline"}]},
    {"type":"text","text":", "},{"type":"text","text":"code","marks":[{"type":"code"}]},
    {"type":"text","text":" and "},{"type":"text","text":"a link","marks":[{"type":"link","attrs":{"href":"https://example.com"}}]},
    {"type":"text","text":" for "},{"type":"mention","attrs":{"id":"u1","label":"Ann Lee"}},
    {"type":"text","text":" with "},{"type":"emoji","attrs":{"name":"tada"}},{"type":"text","text":" — Привет 😀"}]},
  {"type":"heading","attrs":{"level":3},"content":[{"type":"text","text":"Steps"}]},
  {"type":"bulletList","content":[
    {"type":"listItem","content":[{"type":"paragraph","content":[{"type":"text","text":"First bullet"}]},
      {"type":"bulletList","content":[{"type":"listItem","content":[{"type":"paragraph","content":[{"type":"text","text":"Nested bullet"}]}]}]}]},
    {"type":"listItem","content":[{"type":"paragraph","content":[{"type":"text","text":"Second bullet"}]}]}]},
  {"type":"orderedList","attrs":{"start":3},"content":[
    {"type":"listItem","content":[{"type":"paragraph","content":[{"type":"text","text":"Third step"}]}]},
    {"type":"listItem","content":[{"type":"paragraph","content":[{"type":"text","text":"Fourth step"}]}]}]},
  {"type":"taskList","content":[
    {"type":"taskItem","attrs":{"checked":true},"content":[{"type":"paragraph","content":[{"type":"text","text":"Done item"}]}]},
    {"type":"taskItem","attrs":{"checked":false},"content":[{"type":"paragraph","content":[{"type":"text","text":"Open item"}]}]}]},
  {"type":"blockquote","content":[{"type":"blockquote","content":[
    {"type":"paragraph","content":[{"type":"text","text":"Quoted twice"}]},
    {"type":"paragraph","content":[{"type":"text","text":"and joined"}]}]}]},
  {"type":"codeBlock","content":[{"type":"text","text":"fn main() {\n    println!(\"hi\");\n}"}]},
  {"type":"horizontalRule"},
  {"type":"agentRequest","attrs":{"id":"r1"}},
  {"type":"table"},
  {"type":"paragraph","content":[{"type":"text","text":"The end of the sample, long enough to wrap onto a second line in a narrow window."}]}]})";

}  // namespace rt_test
