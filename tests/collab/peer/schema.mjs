import { Schema } from "prosemirror-model";

// The editor's schema with the attributes and defaults of the collaborative one; marks in the
// order in which documents sort them.
export const schema = new Schema({
  nodes: {
    doc: { content: "block+" },
    paragraph: { content: "inline*", group: "block" },
    heading: { attrs: { level: { default: 1 } }, content: "inline*", group: "block" },
    codeBlock: { attrs: { language: { default: null } }, content: "text*", marks: "", code: true, group: "block" },
    blockquote: { content: "block+", group: "block" },
    bulletList: { content: "listItem+", group: "block" },
    orderedList: { attrs: { start: { default: 1 }, type: { default: null } }, content: "listItem+", group: "block" },
    listItem: { content: "paragraph block*" },
    taskList: { content: "taskItem+", group: "block" },
    taskItem: { attrs: { checked: { default: false } }, content: "paragraph block*" },
    horizontalRule: { group: "block" },
    agentRequest: { attrs: { proposalId: { default: null } }, group: "block", atom: true },
    automationProposal: { attrs: { proposalId: { default: null } }, group: "block", atom: true },
    text: { group: "inline" },
    hardBreak: { group: "inline", inline: true },
    mention: {
      attrs: { id: { default: null }, label: { default: null }, mentionSuggestionChar: { default: "@" } },
      group: "inline",
      inline: true,
      atom: true,
    },
  },
  marks: {
    link: {
      attrs: {
        href: { default: null },
        target: { default: "_blank" },
        rel: { default: "noopener noreferrer nofollow" },
        class: { default: null },
        title: { default: null },
      },
    },
    bold: {},
    code: {},
    italic: {},
    strike: {},
    underline: {},
  },
});
