// A live participant of a shared description: joins the task's channel on a service through
// pusher-js, loads the stored document, keeps it in step with the others' updates, edits it with
// y-prosemirror's updateYFragment and publishes its cursor in its awareness state, as the web
// client does. Driven by JSON lines on stdin, each answered by one JSON line on stdout:
//   {"cmd": "ready"}                          waits until loaded and subscribed
//   {"cmd": "type", "text": t, "at": n}       inserts t at UTF-16 offset n of the first paragraph
//                                              (at its end without "at"), then moves the cursor
//                                              after it
//   {"cmd": "state"}                          {json, sv, generation, saving, cursors: [{name,
//                                              color, anchor, head}]}
//   {"cmd": "hold_resets", "on": bool}        stops (or resumes) hearing "TaskDocumentReset", as a
//                                              client that lost its connection for a while
//   {"cmd": "quit"}
// Arguments: origin token project-slug project-id task user-id user-name color.
import * as Y from "yjs";
import { Node } from "prosemirror-model";
import { updateYFragment, yXmlFragmentToProsemirrorJSON } from "y-prosemirror";
import * as awarenessProtocol from "y-protocols/awareness";
import Pusher from "pusher-js";
import readline from "node:readline";
import { schema } from "./schema.mjs";

const [origin, token, slug, projectId, taskId, userId, userName, color] = process.argv.slice(2);
const api = `${origin}/api/v1`;
const channelName = `presence-projects.${projectId}.tasks.${taskId}`;
const documentPath = `${api}/p/${slug}/tasks/${taskId}/document`;
const b64 = (u) => Buffer.from(u).toString("base64");
const bytes = (s) => new Uint8Array(Buffer.from(s || "", "base64"));
const log = (...a) => process.stderr.write(`live peer: ${a.join(" ")}\n`);

let doc = null;
let fragment = null;
let awareness = null;
let generation = null;
let loaded = false;
let subscribed = false;
let holdResets = false;
let socketId = null;
let channel = null;
// What this client's editor shows: written into the document after a reload when it differs.
let editorJson = null;
let cursorOffset = null;
const queue = []; // updates waiting to be saved, one POST in flight
let posting = false;
let epoch = 0;

async function http(method, url, body) {
  const headers = { Authorization: `Bearer ${token}`, Accept: "application/json" };
  if (body !== undefined) headers["Content-Type"] = "application/json";
  if (socketId) headers["X-Socket-ID"] = socketId;
  const reply = await fetch(url, { method, headers, body: body === undefined ? undefined : JSON.stringify(body) });
  const text = await reply.text();
  return { status: reply.status, body: text ? JSON.parse(text) : null };
}

function trigger(event, data) {
  if (channel && subscribed) channel.trigger(`client-${event}`, data);
}

function newDoc() {
  doc = new Y.Doc();
  fragment = doc.getXmlFragment("default");
  if (awareness) awareness.destroy();
  awareness = new awarenessProtocol.Awareness(doc);
  awareness.setLocalState({ user: { id: userId, name: userName, color }, cursor: null });
  doc.on("update", (update, origin) => {
    if (origin !== "local") return;
    broadcast(update);
    queue.push(update);
    save();
  });
}

function broadcast(update) {
  const text = b64(update);
  if (text.length <= 6000) {
    const data = { update: text };
    if (generation !== null) data.generation = generation;
    trigger("doc-update", data);
  }
}

function sendAwareness() {
  const update = awarenessProtocol.encodeAwarenessUpdate(awareness, [doc.clientID]);
  trigger("awareness", { state: b64(update) });
}

function sendSync() {
  const data = { sv: b64(Y.encodeStateVector(doc)) };
  if (generation !== null) data.generation = generation;
  trigger("doc-sync", data);
  sendAwareness();
}

async function save() {
  if (posting || !queue.length || !loaded) return;
  posting = true;
  const mine = epoch;
  const update = Y.mergeUpdates(queue.splice(0));
  const body = { update: b64(update) };
  if (generation !== null) body.generation = generation;
  if (b64(update).length > 6000) body.relay = true;
  try {
    const reply = await http("POST", documentPath, body);
    if (mine !== epoch) return;
    if (reply.status === 409) {
      log("409: reloading");
      await reload(true);
      return;
    }
    if (reply.status >= 400) {
      log(`save failed ${reply.status}`);
      queue.unshift(update);
    }
  } finally {
    posting = false;
  }
  if (queue.length) save();
}

// Loads the stored document into a new one; seeds an empty history from the description the
// way every client does (client 0, so that the same seed is the same bytes everywhere); then,
// when edits had not been saved, writes the editor's document back on top.
async function reload(unsaved = queue.length > 0 || posting) {
  epoch += 1;
  const mine = epoch;
  loaded = false;
  queue.length = 0;
  const reply = await http("GET", documentPath);
  if (mine !== epoch) return;
  if (reply.status !== 200) throw new Error(`load failed: ${reply.status}`);
  newDoc();
  generation = reply.body.generation ?? null;
  for (const { update } of reply.body.updates || []) Y.applyUpdate(doc, bytes(update), "load");
  if (!reply.body.updates?.length && reply.body.body_doc?.content?.length) {
    const seed = new Y.Doc();
    seed.clientID = 0;
    updateYFragment(seed, seed.getXmlFragment("default"), Node.fromJSON(schema, reply.body.body_doc), { mapping: new Map(), isOMark: new Map() });
    // The seed is this client's change: broadcast and saved like an edit.
    Y.applyUpdate(doc, Y.encodeStateAsUpdate(seed), "local");
  }
  loaded = true;
  save();
  const stored = readJson();
  if (unsaved && editorJson && JSON.stringify(editorJson) !== JSON.stringify(stored)) write(editorJson);
  editorJson = readJson();
  sendSync();
}

function readJson() {
  const json = yXmlFragmentToProsemirrorJSON(fragment);
  if (!json.content || !json.content.length) json.content = [{ type: "paragraph" }];
  return json;
}

function write(json) {
  doc.transact(() => updateYFragment(doc, fragment, Node.fromJSON(schema, json), { mapping: new Map(), isOMark: new Map() }), "local");
}

// The first paragraph's text node in the shared document, for cursors.
function firstText() {
  const first = fragment.get(0);
  if (!(first instanceof Y.XmlElement)) return null;
  for (const child of first.toArray()) if (child instanceof Y.XmlText) return child;
  return null;
}

function setCursor(offset) {
  cursorOffset = offset;
  const text = firstText();
  if (!text) return;
  const at = Y.relativePositionToJSON(Y.createRelativePositionFromTypeIndex(text, offset));
  awareness.setLocalStateField("cursor", { anchor: at, head: at });
  sendAwareness();
}

function typeText(text, at) {
  const json = readJson();
  const first = json.content[0];
  if (first.type !== "paragraph" && first.type !== "heading") throw new Error("the first block holds no text");
  // Offsets as ProseMirror counts them inside the block: UTF-16 units of text, 1 for any other
  // inline node. The typed text joins the text node it lands in (with its marks) or, between
  // nodes, stands plain.
  const content = (first.content || []).map((n) => ({ ...n }));
  const size = (n) => (n.type === "text" ? n.text.length : 1);
  const total = content.reduce((sum, n) => sum + size(n), 0);
  const offset = at === undefined || at === null ? total : Math.min(at, total);
  let start = 0;
  let placed = false;
  for (let i = 0; i < content.length && !placed; i++) {
    const n = content[i];
    if (n.type === "text" && offset >= start && offset <= start + n.text.length) {
      n.text = n.text.slice(0, offset - start) + text + n.text.slice(offset - start);
      placed = true;
    } else if (offset === start) {
      content.splice(i, 0, { type: "text", text });
      placed = true;
    }
    start += size(n);
  }
  if (!placed) content.push({ type: "text", text });
  json.content[0] = { ...first, content };
  write(json);
  editorJson = readJson();
  setCursor(offset + text.length);
}

function onEvent(event, data) {
  if (!data || typeof data !== "object") return;
  const name = event.startsWith("client-") ? event.slice(7) : event;
  if (Number.isInteger(data.generation) && generation !== null && data.generation !== generation) {
    if (name === "TaskDocumentReset" && !holdResets) reload();
    return;
  }
  if (name === "doc-update" || name === "TaskDocumentUpdated") {
    Y.applyUpdate(doc, bytes(data.update), "remote");
    if (loaded) {
      editorJson = readJson();
      if (cursorOffset !== null) setCursor(cursorOffset);
    }
  } else if (name === "doc-sync") {
    const diff = Y.encodeStateAsUpdate(doc, bytes(data.sv));
    if (diff.length > 2) broadcast(diff);
    sendAwareness();
  } else if (name === "awareness") {
    awarenessProtocol.applyAwarenessUpdate(awareness, bytes(data.state), "remote");
  }
}

function remoteCursors() {
  const out = [];
  for (const [client, state] of awareness.getStates()) {
    if (client === doc.clientID || !state || !state.cursor) continue;
    const absolute = (json) => {
      const pos = Y.createAbsolutePositionFromRelativePosition(Y.createRelativePositionFromJSON(json), doc);
      return pos ? pos.index : null;
    };
    out.push({ name: state.user?.name, color: state.user?.color, anchor: absolute(state.cursor.anchor), head: absolute(state.cursor.head) });
  }
  return out;
}

async function connect() {
  const realtime = await http("GET", `${api}/realtime`);
  const url = new URL(realtime.body.url);
  const pusher = new Pusher(realtime.body.key, {
    wsHost: url.hostname,
    wsPort: Number(url.port),
    forceTLS: false,
    enabledTransports: ["ws"],
    disableStats: true,
    cluster: "local",
    channelAuthorization: {
      customHandler: ({ socketId: id, channelName: name }, callback) => {
        socketId = id;
        fetch(`${origin}/api/broadcasting/auth`, {
          method: "POST",
          headers: { Authorization: `Bearer ${token}`, "Content-Type": "application/json", Accept: "application/json" },
          body: JSON.stringify({ socket_id: id, channel_name: name }),
        })
          .then((r) => r.json())
          .then((json) => callback(null, json), (error) => callback(error, null));
      },
    },
  });
  channel = pusher.subscribe(channelName);
  channel.bind_global((event, data) => {
    if (event === "pusher:subscription_succeeded") {
      subscribed = true;
      if (loaded) sendSync();
      return;
    }
    if (event.startsWith("pusher")) return;
    onEvent(event, typeof data === "string" ? JSON.parse(data) : data);
  });
  return pusher;
}

const answer = (value) => process.stdout.write(JSON.stringify(value) + "\n");
const until = (check) =>
  new Promise((resolve) => {
    const tick = () => (check() ? resolve() : setTimeout(tick, 20));
    tick();
  });

const pusher = await connect();
await reload();
// Our own awareness state is renewed as the others' heartbeat does, so nobody forgets us.
const heartbeat = setInterval(() => loaded && sendAwareness(), 15000);

const lines = readline.createInterface({ input: process.stdin });
for await (const line of lines) {
  if (!line.trim()) continue;
  const request = JSON.parse(line);
  try {
    if (request.cmd === "ready") {
      await until(() => loaded && subscribed);
      answer({ ok: true });
    } else if (request.cmd === "type") {
      await until(() => loaded);
      typeText(request.text, request.at);
      answer({ ok: true });
    } else if (request.cmd === "state") {
      answer({ json: readJson(), sv: b64(Y.encodeStateVector(doc)), generation, saving: posting || queue.length > 0, cursors: remoteCursors() });
    } else if (request.cmd === "hold_resets") {
      holdResets = !!request.on;
      answer({ ok: true });
    } else if (request.cmd === "quit") {
      await until(() => !posting && !queue.length);
      answer({ ok: true });
      break;
    } else {
      answer({ error: `unknown command ${request.cmd}` });
    }
  } catch (error) {
    answer({ error: String(error && error.stack ? error.stack : error) });
  }
}
clearInterval(heartbeat);
awareness.setLocalState(null);
pusher.disconnect();
process.exit(0);
