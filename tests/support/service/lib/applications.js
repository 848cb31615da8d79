'use strict';
// A project's installed external applications and its two pictures.
//
// Applications: every project starts with two installations (one active, one revoked long
// ago), made when the project's list is first asked for. Revoking an active or suspended
// installation marks it revoked and its access disabled; revoking one already revoked removes
// it from the list. Only the project's owner may see or revoke them.
//
// Pictures: POST /p/{project}/images/{kind} (kind "avatar" or "background") makes an upload of
// kind "image" (see attachments.js) the project's picture; its bytes must be a PNG or a JPEG of
// at most 5 MB. The picture is served with the users' avatars (GET /storage/avatars/{id}).
// DELETE clears it. Both answer with the project.

const views = require('./views');
const { Check, notFound, forbidden, invalid } = require('./http');
const { nowIso } = require('./store');

const KINDS = { avatar: 'avatar_url', background: 'background_url' };
const MAX_PICTURE_BYTES = 5 * 1024 * 1024;
const PNG = Buffer.from([0x89, 0x50, 0x4e, 0x47, 0x0d, 0x0a, 0x1a, 0x0a]);
const JPEG = Buffer.from([0xff, 0xd8, 0xff]);

function installationsOf(state, p) {
  if (!state.installations) state.installations = new Map();
  if (!state.installations.has(p.id)) {
    state.installations.set(p.id, [
      { id: state.newId(), name: 'Deploy bot', scopes: ['tasks:read', 'comments:write'], status: 'active', available: true },
      { id: state.newId(), name: 'Old tracker', scopes: ['events:read'], status: 'revoked', available: false },
    ]);
  }
  return state.installations.get(p.id);
}

function requireOwner(p, userId) {
  const m = views.memberOf(p, userId);
  if (!m || m.role !== 'owner') throw forbidden();
}

function isPicture(bytes) {
  const starts = (sig) => bytes.length >= sig.length && bytes.subarray(0, sig.length).equals(sig);
  return starts(PNG) || starts(JPEG);
}

function applicationRoutes(r, { uploadsOf }) {
  r.add('GET', '/p/:project/applications', (ctx) => {
    const p = ctx.project();
    requireOwner(p, ctx.user.id);
    return { installations: installationsOf(ctx.state, p).map((i) => ({ ...i, scopes: [...i.scopes] })) };
  });

  r.add('DELETE', '/p/:project/applications/:installation', (ctx) => {
    const p = ctx.project();
    requireOwner(p, ctx.user.id);
    const list = installationsOf(ctx.state, p);
    const at = list.findIndex((i) => i.id === ctx.params.installation);
    if (at < 0) throw notFound('Installation');
    const i = list[at];
    if (i.status === 'revoked') list.splice(at, 1);
    else Object.assign(i, { status: 'revoked', available: false, revoked_at: nowIso() });
    return { ok: true };
  });

  r.add('POST', '/p/:project/images/:kind', (ctx) => {
    const p = ctx.project();
    const field = KINDS[ctx.params.kind];
    if (!field) throw notFound('Image kind');
    ctx.store.requireAbility(p, ctx.user.id, 'settings_manage');
    const check = new Check(ctx.body);
    const uploadId = check.string('image', { required: true });
    check.done();
    const upload = [...uploadsOf(ctx.state).values()].find((u) => u.id === uploadId && u.userId === ctx.user.id);
    if (!upload || !upload.bytes) throw invalid({ image: ['The upload has not been sent.'] });
    if (upload.kind !== 'image') throw invalid({ image: ['The image must be an image.'] });
    if (!isPicture(upload.bytes)) throw invalid({ image: ['The image must be a file of type: png, jpg.'] });
    if (upload.bytes.length > MAX_PICTURE_BYTES) throw invalid({ image: ['The image may not be greater than 5120 kilobytes.'] });
    uploadsOf(ctx.state).delete(upload.key);
    ctx.state.avatars = ctx.state.avatars || new Map();
    ctx.state.avatars.set(upload.id, upload.bytes);
    p[field] = `${ctx.origin}/storage/avatars/${encodeURIComponent(upload.id)}`;
    p.updated_at = nowIso();
    return { project: views.project(ctx.state, p, ctx.user.id) };
  });

  r.add('DELETE', '/p/:project/images/:kind', (ctx) => {
    const p = ctx.project();
    const field = KINDS[ctx.params.kind];
    if (!field) throw notFound('Image kind');
    ctx.store.requireAbility(p, ctx.user.id, 'settings_manage');
    p[field] = null;
    p.updated_at = nowIso();
    return { project: views.project(ctx.state, p, ctx.user.id) };
  });
}

module.exports = { applicationRoutes };
