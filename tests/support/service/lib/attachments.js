'use strict';
// Uploads and task attachments: a file is registered (POST /uploads), given a signed address
// (POST /uploads/signatures), sent there with PUT (outside the API, no token), then attached to
// a task; attachments are deleted by id. Every change is announced on the task's channel.

const views = require('./views');
const { Check, notFound, invalid } = require('./http');
const { nowIso } = require('./store');

const taskChannel = (p, t) => `presence-projects.${p.id}.tasks.${t.id}`;

const TYPES = {
  png: 'image/png', jpg: 'image/jpeg', jpeg: 'image/jpeg', gif: 'image/gif', webp: 'image/webp',
  pdf: 'application/pdf', txt: 'text/plain', md: 'text/markdown', json: 'application/json',
  mp4: 'video/mp4', mov: 'video/quicktime', zip: 'application/zip',
};

function mimeOf(name) {
  const dot = name.lastIndexOf('.');
  return (dot >= 0 && TYPES[name.slice(dot + 1).toLowerCase()]) || 'application/octet-stream';
}

function uploadsOf(state) {
  if (!state.uploads) state.uploads = new Map();
  return state.uploads;
}

function attachmentRoutes(r) {
  r.add('POST', '/uploads', (ctx) => {
    const check = new Check(ctx.body);
    const kind = check.string('kind', { required: true });
    const filename = check.string('filename', { required: true, max: 255 });
    const size = check.integer('size', { required: true, min: 0 });
    if (kind !== undefined && kind !== 'file' && kind !== 'image') check.fail('kind', 'The selected kind is invalid.');
    check.done();
    const upload = { id: ctx.state.newId(), key: `uploads/${ctx.state.newId()}`, filename, size, kind, userId: ctx.user.id, bytes: null };
    uploadsOf(ctx.state).set(upload.key, upload);
    return { upload: { id: upload.id, key: upload.key } };
  });

  r.add('POST', '/uploads/signatures', (ctx) => {
    const check = new Check(ctx.body);
    const key = check.string('key', { required: true });
    const method = check.string('method', { required: true });
    check.done();
    const upload = uploadsOf(ctx.state).get(key);
    if (!upload || upload.userId !== ctx.user.id) throw notFound('Upload');
    if (method !== 'PUT') throw invalid({ method: ['Only PUT is signed here.'] });
    return { url: `${ctx.origin}/storage/${encodeURIComponent(key)}` };
  });

  r.add('POST', '/p/:project/tasks/:task/attachments', (ctx) => {
    const p = ctx.project();
    const t = ctx.store.task(p, ctx.params.task);
    const check = new Check(ctx.body);
    const uploadId = check.string('upload', { required: true });
    check.string('comment_id', { nullable: true });
    check.done();
    const upload = [...uploadsOf(ctx.state).values()].find((u) => u.id === uploadId && u.userId === ctx.user.id);
    if (!upload || !upload.bytes) throw invalid({ upload: ['The upload has not been sent.'] });
    uploadsOf(ctx.state).delete(upload.key);
    const a = {
      id: ctx.state.newId(), task_id: t.id, comment_id: ctx.body.comment_id || null, name: upload.filename,
      mime_type: mimeOf(upload.filename), size: upload.bytes.length, bytes: upload.bytes, uploaderId: ctx.user.id,
      created_at: nowIso(),
    };
    ctx.state.attachments.set(a.id, a);
    t.attachmentIds.push(a.id);
    const view = views.attachment(ctx.state, a, ctx.origin);
    ctx.emit(taskChannel(p, t), 'TaskAttachmentCreated', { attachment: view });
    return { status: 201, body: { attachment: view, cover_url: null } };
  });

  r.add('DELETE', '/p/:project/tasks/:task/attachments/:attachment', (ctx) => {
    const p = ctx.project();
    const t = ctx.store.task(p, ctx.params.task);
    const i = t.attachmentIds.indexOf(ctx.params.attachment);
    if (i < 0) throw notFound('Attachment');
    t.attachmentIds.splice(i, 1);
    ctx.state.attachments.delete(ctx.params.attachment);
    ctx.emit(taskChannel(p, t), 'TaskAttachmentDeleted', { id: ctx.params.attachment, task_id: t.id });
    return { ok: true, cover_url: null };
  });
}

// PUT /storage/{key}: the bytes of a registered upload, at its signed address.
function storePut(state, key, raw) {
  const upload = uploadsOf(state).get(key);
  if (!upload) return { status: 404, body: { message: 'No such upload.' } };
  upload.bytes = Buffer.from(raw);
  return { status: 200, body: '' };
}

module.exports = { attachmentRoutes, storePut, mimeOf, uploadsOf };
