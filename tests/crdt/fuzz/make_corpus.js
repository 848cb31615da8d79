// Makes the seed inputs of the shared-document fuzzers with the reference peer:
//   node tests/crdt/fuzz/make_corpus.js "$PWD/tests/crdt/peer" tests/crdt/fuzz/corpus
const Y = require(process.argv[2] + '/node_modules/yjs');
const fs = require('fs');
const out = process.argv[3];
const updates = [];
function doc(id) { const d = new Y.Doc(); d.clientID = id; return d; }
// 1: text inserted, formatted, removed
{ const d = doc(1); const t = d.getText('text'); t.insert(0, 'hello world'); t.format(0, 5, {bold: true}); t.delete(3, 2); updates.push(Y.encodeStateAsUpdate(d)); }
// 2: a map and an array with nested types
{ const d = doc(2); const m = d.getMap('map'); m.set('a', 1); m.set('b', 'two'); m.set('c', [1, 2, {x: null}]);
  const a = d.getArray('array'); a.insert(0, [true, 3.5, 'x']); const sub = new Y.Map(); a.push([sub]); sub.set('k', 'v');
  updates.push(Y.encodeStateAsUpdate(d)); }
// 3: two peers editing the same text concurrently, merged
{ const a = doc(3), b = doc(4); a.getText('text').insert(0, 'abc'); Y.applyUpdate(b, Y.encodeStateAsUpdate(a));
  a.getText('text').insert(1, 'X'); b.getText('text').delete(0, 2); b.getText('text').insert(0, 'Y');
  Y.applyUpdate(a, Y.encodeStateAsUpdate(b)); updates.push(Y.encodeStateAsUpdate(a)); }
// 4: an XML fragment
{ const d = doc(5); const f = d.getXmlFragment('prosemirror'); const p = new Y.XmlElement('paragraph');
  p.setAttribute('align', 'left'); p.insert(0, [new Y.XmlText('text')]); f.insert(0, [p]); updates.push(Y.encodeStateAsUpdate(d)); }
// 5: the empty update
updates.push(new Uint8Array([0, 0]));
updates.forEach((u, i) => fs.writeFileSync(`${out}/apply_update/seed${i + 1}`, Buffer.from(u)));
// merge_updates: the first byte says where the input splits into two updates
for (let i = 0; i + 1 < updates.length; ++i) {
  const a = updates[i], b = updates[i + 1];
  fs.writeFileSync(`${out}/merge_updates/seed${i + 1}`, Buffer.concat([Buffer.from([a.length % 256]), Buffer.from(a), Buffer.from(b)]));
}
