// Reference peer for the ProseMirror JSON codec. Reads {"ours": [doc, ...]} on stdin and prints
// {"ours": [{"json": toJSON, "same": bool}], "theirs": [doc, ...]}: every document of ours loaded
// with Node.fromJSON and written back, whether it is the same node once loaded again, and a set
// of documents built here with the schema's own constructors.
import { Schema } from "prosemirror-model";

const schema = new Schema({
  nodes: {
    doc: { content: "block+" },
    paragraph: { content: "inline*", group: "block" },
    heading: { attrs: { level: { default: 1 } }, content: "inline*", group: "block" },
    codeBlock: { attrs: { language: { default: null } }, content: "text*", marks: "", code: true, group: "block" },
    blockquote: { content: "block+", group: "block" },
    bulletList: { content: "listItem+", group: "block" },
    orderedList: { attrs: { start: { default: 1 } }, content: "listItem+", group: "block" },
    listItem: { content: "paragraph block*" },
    taskList: { content: "taskItem+", group: "block" },
    taskItem: { attrs: { checked: { default: false } }, content: "paragraph block*" },
    horizontalRule: { group: "block" },
    agentRequest: { attrs: { id: { default: null } }, group: "block", atom: true },
    text: { group: "inline" },
    hardBreak: { group: "inline", inline: true },
    mention: { attrs: { id: { default: null }, label: { default: null } }, group: "inline", inline: true, atom: true },
  },
  marks: {
    bold: {},
    italic: {},
    underline: {},
    strike: {},
    code: {},
    link: { attrs: { href: { default: null }, target: { default: null }, rel: { default: null }, class: { default: null } } },
  },
});

let input = "";
process.stdin.on("data", (chunk) => (input += chunk));
process.stdin.on("end", () => {
  const request = JSON.parse(input);
  const ours = request.ours.map((doc) => {
    const node = schema.nodeFromJSON(doc);
    node.check();
    const json = node.toJSON();
    return { json, same: schema.nodeFromJSON(json).eq(node) };
  });

  const n = schema.nodes;
  const m = schema.marks;
  const t = (text, marks = []) => schema.text(text, marks);
  const p = (...content) => n.paragraph.create(null, content);
  const item = (...content) => n.listItem.create(null, content);
  const theirs = [
    n.doc.create(null, [
      n.heading.create({ level: 3 }, [t("Title "), t("bold", [m.bold.create()])]),
      p(t("a "), t("link", [m.link.create({ href: "https://x.y", target: "_blank" }), m.italic.create()]), n.hardBreak.create(), t("b")),
      n.bulletList.create(null, [
        item(p(t("one")), p(t("more"))),
        item(p(t("two")), n.orderedList.create({ start: 3 }, [item(p(t("nested")))])),
      ]),
      n.taskList.create(null, [n.taskItem.create({ checked: true }, [p(t("done"))]), n.taskItem.create(null, [p()])]),
      n.blockquote.create(null, [p(t("quote ")), n.codeBlock.create({ language: "js" }, [t("let a;\nlet b;")])]),
      n.horizontalRule.create(),
      n.agentRequest.create({ id: 7 }),
      p(t("hi "), n.mention.create({ id: "u1", label: "Ann" }), t(" there", [m.underline.create(), m.strike.create()])),
      n.orderedList.create({ start: 1 }, [item(p(t("x"), t("y", [m.code.create()])))]),
      n.orderedList.create({ start: 1 }, [item(p())]),
    ]).toJSON(),
  ];
  process.stdout.write(JSON.stringify({ ours, theirs }));
});
