// Runs the editing trace of bench_crdt through the reference implementation and prints its
// figures as one JSON line: milliseconds per phase and bytes held by the loaded document.
'use strict'
const Y = require('yjs')
const fs = require('fs')

const lines = fs.readFileSync(process.argv[2], 'utf8').split('\n')
const ops = []
for (const l of lines) {
  if (!l) continue
  const [kind, pos, ch] = l.split(' ')
  ops.push({ kind, pos: Number(pos), ch })
}
const reps = Number(process.argv[3] || 3)
const now = () => Number(process.hrtime.bigint()) / 1e6

function best (fn) {
  let b = Infinity; let out
  for (let i = 0; i < reps; i++) {
    global.gc()
    const t = now(); out = fn(); b = Math.min(b, now() - t)
  }
  return [b, out]
}

const [editMs, doc] = best(() => {
  const d = new Y.Doc(); d.clientID = 1
  const t = d.getText('text')
  for (const op of ops) {
    if (op.kind === 'i') t.insert(op.pos, op.ch === '_' ? ' ' : op.ch)
    else t.delete(op.pos, 1)
  }
  return d
})
const [encodeMs, update] = best(() => Y.encodeStateAsUpdate(doc))
const [loadMs] = best(() => { const d = new Y.Doc(); Y.applyUpdate(d, update); return d })

global.gc(); global.gc()
const before = process.memoryUsage().heapUsed
let loaded = new Y.Doc()
Y.applyUpdate(loaded, update)
global.gc(); global.gc()
const held = process.memoryUsage().heapUsed - before
const length = loaded.getText('text').length
const text = loaded.getText('text').toString()
loaded = null
// Byte-for-byte comparison with the update the other implementation encoded, when given.
const sameUpdate = process.argv[4] ? Buffer.from(update).equals(fs.readFileSync(process.argv[4])) : null
console.log(JSON.stringify({ editMs, encodeMs, loadMs, heldBytes: held, updateBytes: update.length, sameUpdate, length, text }))
