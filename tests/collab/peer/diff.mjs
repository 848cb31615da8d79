// Reference peer for the collaborative description tests. Reads one JSON request on stdin:
//   {"sequences": [{"client": id, "docs": [doc, ...], "remote": [base64 or null, ...]}],
//    "awareness": {"client": id, "state": json,
//    "theirs": base64 of our awareness update}}
// and prints, for every sequence, the update that writing each document (after applying the
// remote update of that step, when there is one) into the fragment
// "default" (the binding's updateYFragment, one transaction per document) produced and the
// binding's reading of the fragment after it; for awareness, its own update and the states it
// read from ours.
import * as Y from "yjs";
import { updateYFragment, yXmlFragmentToProsemirrorJSON } from "y-prosemirror";
import * as awarenessProtocol from "y-protocols/awareness";
import { schema } from "./schema.mjs";

const b64 = (u) => Buffer.from(u).toString("base64");
const bytes = (s) => new Uint8Array(Buffer.from(s || "", "base64"));

function runSequence({ client, docs, remote }) {
  const ydoc = new Y.Doc();
  ydoc.clientID = client;
  const fragment = ydoc.getXmlFragment("default");
  const updates = [];
  const json = [];
  for (const [step, doc] of docs.entries()) {
    if (remote && remote[step]) Y.applyUpdate(ydoc, bytes(remote[step]), "remote");
    const node = schema.nodeFromJSON(doc);
    node.check();
    const before = Y.encodeStateVector(ydoc);
    ydoc.transact(() => updateYFragment(ydoc, fragment, node, { mapping: new Map(), isOMark: new Map() }));
    updates.push(b64(Y.encodeStateAsUpdate(ydoc, before)));
    json.push(yXmlFragmentToProsemirrorJSON(fragment));
  }
  return { updates, json };
}

function runAwareness({ client, state, theirs }) {
  const ydoc = new Y.Doc();
  ydoc.clientID = client;
  const awareness = new awarenessProtocol.Awareness(ydoc);
  awareness.setLocalState(state);
  const update = b64(awarenessProtocol.encodeAwarenessUpdate(awareness, [client]));
  awarenessProtocol.applyAwarenessUpdate(awareness, bytes(theirs), "test");
  const states = {};
  for (const [id, s] of awareness.getStates()) if (id !== client) states[id] = s;
  awareness.destroy();
  return { update, states };
}

// Decoded as a stream: a character split between two chunks stays whole.
process.stdin.setEncoding("utf8");
let input = "";
process.stdin.on("data", (chunk) => (input += chunk));
process.stdin.on("end", () => {
  const request = JSON.parse(input);
  const answer = { sequences: (request.sequences || []).map(runSequence) };
  if (request.awareness) answer.awareness = runAwareness(request.awareness);
  process.stdout.write(JSON.stringify(answer));
});
