// Reference peer for the shared-document tests: one JSON request per input line, one JSON answer
// per output line. Byte strings travel in base64.
'use strict'
const Y = require('yjs')
const awarenessProtocol = require('y-protocols/awareness')
const readline = require('readline')

const docs = new Map()      // id -> { doc, updates: [] }
const b64 = (u) => Buffer.from(u).toString('base64')
const bytes = (s) => new Uint8Array(Buffer.from(s || '', 'base64'))

function dumpValue (v) {
  if (v instanceof Y.AbstractType) return dumpType(v)
  if (v instanceof Uint8Array) return { bytes: b64(v) }
  return v === undefined ? null : v
}

function dumpDelta (t) {
  return t.toDelta().map(op => {
    const o = {}
    if (typeof op.insert === 'string') o.insert = op.insert
    else if (op.insert instanceof Y.AbstractType) o.insert = dumpType(op.insert)
    else o.embed = op.insert
    if (op.attributes) o.attributes = op.attributes
    return o
  })
}

function dumpType (t) {
  if (t instanceof Y.XmlText) return { delta: dumpDelta(t), attrs: t.getAttributes() }
  if (t instanceof Y.Text) return { delta: dumpDelta(t) }
  if (t instanceof Y.XmlElement) {
    const attrs = {}
    for (const [k, v] of Object.entries(t.getAttributes())) attrs[k] = dumpValue(v)
    return { tag: t.nodeName, attrs, children: t.toArray().map(dumpType) }
  }
  if (t instanceof Y.XmlFragment) return { children: t.toArray().map(dumpType) }
  if (t instanceof Y.Map) {
    const o = {}
    for (const [k, v] of t.entries()) o[k] = dumpValue(v)
    return { map: o }
  }
  if (t instanceof Y.Array) return { array: t.toArray().map(dumpValue) }
  return null
}

function dump (doc) {
  return {
    text: dumpType(doc.getText('text')),
    xml: dumpType(doc.getXmlFragment('xml')),
    map: dumpType(doc.getMap('map')),
    arr: dumpType(doc.getArray('arr'))
  }
}

// Containers and texts of the XML tree in document order.
function xmlNodes (frag) {
  const containers = [frag]
  const texts = []
  const walk = (t) => {
    for (const c of t.toArray()) {
      if (c instanceof Y.XmlElement) { containers.push(c); walk(c) } else if (c instanceof Y.XmlText) texts.push(c)
    }
  }
  walk(frag)
  return { containers, texts }
}

// On an element of the XML tree (chosen by `which`), sets or removes an attribute.
function setXmlAttribute (doc, which, name, remove, value) {
  const { containers } = xmlNodes(doc.getXmlFragment('xml'))
  if (containers.length < 2) return
  const el = containers[1 + which % (containers.length - 1)]
  if (remove) el.removeAttribute(name); else el.setAttribute(name, value)
}

// In a container of the XML tree (chosen by `which`), deletes up to `count` children from `at`.
function deleteXmlChildren (doc, which, at, count) {
  const { containers } = xmlNodes(doc.getXmlFragment('xml'))
  const c = containers[which % containers.length]
  if (c.length === 0) return
  const i = at % c.length
  c.delete(i, Math.min(c.length - i, count))
}

// The text as one string, an embed or nested type counting as one character (toString() of an
// XML text would give markup).
function plain (text) {
  return text.toDelta().map(op => typeof op.insert === 'string' ? op.insert : ' ').join('')
}

// Snaps an index so that it does not fall inside a surrogate pair of the text's string.
function snap (text, index) {
  const s = plain(text)
  if (index > 0 && index < s.length) {
    const c = s.charCodeAt(index - 1)
    if (c >= 0xd800 && c <= 0xdbff) return index - 1
  }
  return index
}
function snapEnd (text, end) {
  const s = plain(text)
  if (end > 0 && end < s.length) {
    const c = s.charCodeAt(end - 1)
    if (c >= 0xd800 && c <= 0xdbff) return end + 1
  }
  return end
}

function textOp (t, op) {
  const len = t.length
  switch (op.t) {
    case 'insert': {
      const i = snap(t, op.a % (len + 1))
      if (op.attrs) t.insert(i, op.s, op.attrs); else t.insert(i, op.s)
      break
    }
    case 'delete': {
      if (len === 0) return
      const i = snap(t, op.a % len)
      const end = snapEnd(t, Math.min(len, i + 1 + (op.b % 5)))
      t.delete(i, end - i)
      break
    }
    case 'format': {
      if (len === 0) return
      const i = snap(t, op.a % len)
      const end = snapEnd(t, Math.min(len, i + 1 + (op.b % 6)))
      t.format(i, end - i, op.attrs)
      break
    }
  }
}

function apply (doc, op) {
  switch (op.t) {
    case 'insert': case 'delete': case 'format':
      textOp(doc.getText('text'), op); break
    case 'xml_element': {
      const { containers } = xmlNodes(doc.getXmlFragment('xml'))
      const c = containers[op.a % containers.length]
      const el = new Y.XmlElement(op.s)
      c.insert(op.b % (c.length + 1), [el])
      if (op.attrs) for (const [k, v] of Object.entries(op.attrs)) el.setAttribute(k, v)
      break
    }
    case 'xml_text': {
      const { containers } = xmlNodes(doc.getXmlFragment('xml'))
      const c = containers[op.a % containers.length]
      const t = new Y.XmlText()
      c.insert(op.b % (c.length + 1), [t])
      if (op.s) t.insert(0, op.s, op.attrs || undefined)
      break
    }
    case 'xml_text_edit': {
      const { texts } = xmlNodes(doc.getXmlFragment('xml'))
      if (texts.length === 0) return
      textOp(texts[op.c % texts.length], op.inner)
      break
    }
    case 'xml_attr': setXmlAttribute(doc, op.a, op.s, op.v === null, op.v); break
    case 'xml_delete': deleteXmlChildren(doc, op.a, op.b, 1 + (op.c % 2)); break
    case 'map_set': doc.getMap('map').set(op.s, op.v); break
    case 'map_delete': doc.getMap('map').delete(op.s); break
    case 'arr_insert': {
      const a = doc.getArray('arr')
      a.insert(op.a % (a.length + 1), op.v)
      break
    }
    case 'arr_delete': {
      const a = doc.getArray('arr')
      if (a.length === 0) return
      const i = op.a % a.length
      a.delete(i, Math.min(a.length - i, 1 + (op.b % 3)))
      break
    }
    default: throw new Error('unknown op ' + op.t)
  }
}


// ---- local edits: scripts of edits run on two documents that sync on request -----------------

// A value of a script: plain JSON, or a wrapper for what JSON cannot say.
function scriptValue (v) {
  if (v !== null && typeof v === 'object' && !Array.isArray(v)) {
    if ('$u' in v) return undefined
    if ('$b' in v) return new Uint8Array(v.$b)
    if ('$n' in v) return BigInt(v.$n)
    if ('$type' in v) return v.$type === 'map' ? new Y.Map() : v.$type === 'array' ? new Y.Array() : v.$type === 'text' ? new Y.Text() : new Y.XmlText()
  }
  return v
}

function snapRange (text, i, n) {
  const len = text.length
  const start = snap(text, i % (len + 1))
  return [start, snapEnd(text, Math.min(len, start + n)) - start]
}

// An element or text built the way an editor binding builds it: detached, then inserted whole.
function prelim (spec) {
  if (spec.text) {
    const t = new Y.XmlText()
    t.applyDelta(spec.text)
    return t
  }
  const el = new Y.XmlElement(spec.tag)
  for (const [k, v] of Object.entries(spec.attrs || {})) el.setAttribute(k, v)
  if (spec.kids) el.insert(0, spec.kids.map(prelim))
  return el
}

function scriptText (doc, op) {
  if (!op.tt) return doc.getText('text')
  const { texts } = xmlNodes(doc.getXmlFragment('xml'))
  return texts.length ? texts[op.c % texts.length] : null
}

// Cut points of a text for a delta over all of it.
function segments (text, cuts) {
  const len = text.length
  const points = [...new Set(cuts.map(c => snap(text, c % (len + 1))).concat([0, len]))].sort((a, b) => a - b)
  const out = []
  for (let i = 1; i < points.length; i++) out.push(points[i] - points[i - 1])
  return out
}

function scriptOp (doc, op) {
  switch (op.t) {
    case 'ins': case 'emb': case 'del': case 'fmt': case 'delta': case 'pm': {
      const t = scriptText(doc, op)
      if (!t) return
      const len = t.length
      if (op.t === 'ins') {
        const i = snap(t, op.a % (len + 1))
        if (op.attrs) t.insert(i, op.s, op.attrs); else t.insert(i, op.s)
      } else if (op.t === 'emb') {
        const i = snap(t, op.a % (len + 1))
        if (op.attrs) t.insertEmbed(i, op.e, op.attrs); else t.insertEmbed(i, op.e)
      } else if (op.t === 'del') {
        if (len === 0) return
        const [i, n] = snapRange(t, op.a % len, 1 + op.b % 6)
        t.delete(i, n)
      } else if (op.t === 'fmt') {
        if (len === 0) return
        const [i, n] = snapRange(t, op.a % len, 1 + op.b % 7)
        t.format(i, n, op.attrs)
      } else if (op.t === 'delta') {
        const i = snap(t, op.a % (len + 1))
        const delta = i > 0 ? [{ retain: i }] : []
        if (op.s !== undefined) delta.push(op.attrs ? { insert: op.s, attributes: op.attrs } : { insert: op.s })
        else {
          const n = snapEnd(t, Math.min(len, i + 1 + op.b % 5)) - i
          if (n > 0) delta.push(op.attrs ? { retain: n, attributes: op.attrs } : { delete: n })
        }
        t.applyDelta(delta)
      } else {
        const segs = segments(t, op.cuts)
        // Each segment its own objects: values compare by identity, and the other side cannot share them.
        t.applyDelta(segs.map((n, k) => ({ retain: n, attributes: JSON.parse(JSON.stringify(op.marks[k % op.marks.length])) })))
      }
      break
    }
    case 'xel': case 'xtext': {
      const { containers } = xmlNodes(doc.getXmlFragment('xml'))
      const c = containers[op.c % containers.length]
      c.insert(op.a % (c.length + 1), [prelim(op.node)])
      break
    }
    case 'xattr': setXmlAttribute(doc, op.c, op.s, op.rm, op.rm ? null : scriptValue(op.v)); break
    case 'xdel': deleteXmlChildren(doc, op.c, op.a, 1 + op.b % 3); break
    case 'mset': doc.getMap('map').set(op.s, scriptValue(op.v)); break
    case 'mdel': doc.getMap('map').delete(op.s); break
    case 'ains': { const a = doc.getArray('arr'); a.insert(op.a % (a.length + 1), op.v.map(scriptValue)); break }
    case 'apush': doc.getArray('arr').push(op.v.map(scriptValue)); break
    case 'adel': {
      const a = doc.getArray('arr')
      if (a.length === 0) return
      const i = op.a % a.length
      a.delete(i, Math.min(a.length - i, 1 + op.b % 4))
      break
    }
    default: throw new Error('unknown script op ' + op.t)
  }
}

const jsonText = (v) => JSON.stringify(v, (k, x) => typeof x === 'bigint' ? Number(x) : x)

function runScript (script) {
  const docs = script.clients.map(c => { const d = new Y.Doc(); d.clientID = c; return d })
  const updates = []
  const queues = docs.map(() => [])
  docs.forEach((d, k) => d.on('update', (u, origin, doc, tr) => {
    if (!tr.local) return
    updates.push(b64(u))
    queues[k].push(u)
  }))
  for (const step of script.steps) {
    if (step.t === 'sync') {
      for (let k = 0; k < docs.length; k++) {
        if (step.from !== undefined && step.from !== k) continue
        const q = queues[k].splice(0)
        for (const u of q) docs.forEach((d, j) => { if (j !== k) Y.applyUpdate(d, u, 'remote') })
      }
    } else {
      const doc = docs[step.who]
      doc.transact(() => scriptOp(doc, step))
    }
  }
  return {
    updates,
    views: docs.map(d => [
      jsonText(d.getText('text').toJSON()),
      d.getXmlFragment('xml').toString(),
      jsonText(d.getMap('map').toJSON()),
      jsonText(d.getArray('arr').toJSON())
    ]),
    states: docs.map(d => b64(Y.encodeStateAsUpdate(d))),
    dumps: script.debug ? docs.map(dump) : undefined
  }
}

function handle (req) {
  switch (req.op) {
    case 'new': {
      const doc = new Y.Doc()
      doc.clientID = req.client
      const entry = { doc, updates: [] }
      doc.on('update', (u) => entry.updates.push(b64(u)))
      docs.set(req.id, entry)
      return {}
    }
    case 'edit': {
      const { doc } = docs.get(req.id)
      for (const op of req.ops) doc.transact(() => apply(doc, op))
      return {}
    }
    case 'take_updates': {
      const e = docs.get(req.id)
      const u = e.updates
      e.updates = []
      return { updates: u }
    }
    case 'apply': {
      const { doc } = docs.get(req.id)
      try { Y.applyUpdate(doc, bytes(req.update), 'remote'); return { ok: true } } catch (e) { return { ok: false, error: String(e) } }
    }
    case 'state': return { update: b64(Y.encodeStateAsUpdate(docs.get(req.id).doc, req.sv ? bytes(req.sv) : undefined)) }
    case 'sv': return { sv: b64(Y.encodeStateVector(docs.get(req.id).doc)) }
    case 'dump': return { dump: dump(docs.get(req.id).doc) }
    case 'merge': return { update: b64(Y.mergeUpdates(req.updates.map(bytes))) }
    case 'diff': return { update: b64(Y.diffUpdate(bytes(req.update), bytes(req.sv))) }
    case 'sv_from_update': return { sv: b64(Y.encodeStateVectorFromUpdate(bytes(req.update))) }
    case 'load': {
      // A fresh document from one update: checks that the bytes decode.
      const doc = new Y.Doc()
      Y.applyUpdate(doc, bytes(req.update))
      return { dump: dump(doc), state: b64(Y.encodeStateAsUpdate(doc)) }
    }
    case 'scripts': return { results: req.scripts.map(runScript) }
    case 'relpos': {
      const { doc } = docs.get(req.id)
      const t = doc.getText('text')
      const rp = Y.createRelativePositionFromTypeIndex(t, req.index, req.assoc)
      const back = Y.createAbsolutePositionFromRelativePosition(Y.createRelativePositionFromJSON(req.json || Y.relativePositionToJSON(rp)), doc)
      return { json: Y.relativePositionToJSON(rp), bin: b64(Y.encodeRelativePosition(rp)), index: back ? back.index : null }
    }
    case 'awareness': {
      const doc = new Y.Doc()
      doc.clientID = req.client
      const aw = new awarenessProtocol.Awareness(doc)
      aw.setLocalState(typeof req.state === 'string' ? JSON.parse(req.state) : req.state)
      if (req.apply) awarenessProtocol.applyAwarenessUpdate(aw, bytes(req.apply), 'remote')
      const states = {}
      aw.getStates().forEach((s, c) => { states[c] = s })
      const out = { update: b64(awarenessProtocol.encodeAwarenessUpdate(aw, [req.client])), states }
      aw.destroy()
      doc.destroy()
      return out
    }
    default: throw new Error('unknown request ' + req.op)
  }
}

const rl = readline.createInterface({ input: process.stdin })
rl.on('line', (line) => {
  let answer
  try { answer = handle(JSON.parse(line)) } catch (e) { answer = { fatal: String(e && e.stack || e) } }
  process.stdout.write(JSON.stringify(answer) + '\n')
})
