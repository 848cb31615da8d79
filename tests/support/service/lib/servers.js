'use strict';
// A project's SSH servers as the project settings list them: add, change and delete one, test
// its connection, rotate its key pair and start a manual deploy. Nothing here connects anywhere:
// a connection test succeeds only for this machine's own names ("localhost", "127.0.0.1") and
// fails with a timeout for every other host, and a deploy is only recorded as queued.

const { Check, notFound } = require('./http');
const { nowIso } = require('./store');

const none = { status: 204, body: null };

function serversOf(p) {
  if (!p.servers) p.servers = [];
  return p.servers;
}

// A key that looks like one; not a real key.
function keyFor(state, id) {
  return `ssh-ed25519 AAAAC3NzaC1lZDI1NTE5AAAA${Buffer.from(`${id}-${state.newId()}`).toString('base64')} vuro-${id}`;
}

function view(s) {
  return {
    id: s.id, name: s.name, host: s.host, port: s.port, username: s.username,
    address: `${s.username}@${s.host}:${s.port}`, ssh_public_key: s.ssh_public_key,
    // An example host: nothing downloads it.
    setup_script_url: `https://setup.vuro.example/servers/${s.id}.sh`,
    is_verified: s.is_reachable, host_key_fingerprint: null, is_checking: false, check_status: s.check_status,
    check_output: null, checked_at: s.checked_at, is_reachable: s.is_reachable, last_error: s.last_error,
  };
}

function fields(body) {
  const check = new Check(body);
  const name = check.string('name', { required: true, max: 255 });
  const host = check.string('host', { required: true, max: 255 });
  const port = check.integer('port', { required: true, min: 1, max: 65535 });
  const username = check.string('username', { required: true, max: 64 });
  check.done();
  return { name, host, port, username };
}

function serverRoutes(r) {
  const find = (ctx) => {
    const p = ctx.project();
    ctx.store.requireAbility(p, ctx.user.id, 'settings_manage');
    const s = serversOf(p).find((x) => x.id === ctx.params.server);
    if (!s) throw notFound('Server');
    return { p, s };
  };

  r.add('GET', '/p/:project/servers', (ctx) => ({ servers: serversOf(ctx.project()).map(view) }));

  r.add('POST', '/p/:project/servers', (ctx) => {
    const p = ctx.project();
    ctx.store.requireAbility(p, ctx.user.id, 'settings_manage');
    const v = fields(ctx.body);
    const id = ctx.state.newId();
    const s = { id, ...v, ssh_public_key: keyFor(ctx.state, id), check_status: null, checked_at: null, is_reachable: false, last_error: null };
    serversOf(p).push(s);
    return { status: 201, body: { server: view(s) } };
  });

  r.add('PATCH', '/p/:project/servers/:server', (ctx) => {
    const { s } = find(ctx);
    const v = fields(ctx.body);
    const moved = v.host !== s.host || v.port !== s.port || v.username !== s.username;
    Object.assign(s, v);
    if (moved) Object.assign(s, { check_status: null, checked_at: null, is_reachable: false, last_error: null });
    return { server: view(s) };
  });

  r.add('DELETE', '/p/:project/servers/:server', (ctx) => {
    const { p, s } = find(ctx);
    serversOf(p).splice(serversOf(p).indexOf(s), 1);
    return none;
  });

  r.add('POST', '/p/:project/servers/:server/check', (ctx) => {
    const { s } = find(ctx);
    const local = s.host === 'localhost' || s.host === '127.0.0.1';
    Object.assign(s, {
      checked_at: nowIso(), is_reachable: local, check_status: local ? 'succeeded' : 'failed',
      last_error: local ? null : `ssh: connect to host ${s.host} port ${s.port}: Connection timed out`,
    });
    return { server: view(s) };
  });

  r.add('POST', '/p/:project/servers/:server/key', (ctx) => {
    const { s } = find(ctx);
    s.ssh_public_key = keyFor(ctx.state, s.id);
    Object.assign(s, { check_status: null, checked_at: null, is_reachable: false, last_error: null });
    return { server: view(s) };
  });

  r.add('POST', '/p/:project/servers/:server/deploy/run', (ctx) => {
    const { s } = find(ctx);
    s.deploys = (s.deploys || 0) + 1;
    const run = {
      id: ctx.state.newId(), automation_id: `deploy-${s.id}`, automation_name: `Deploy to ${s.name}`, number: s.deploys,
      status: 'queued', trigger: 'server_deploy', trigger_id: s.id, created_at: nowIso(),
    };
    return { status: 201, body: { run } };
  });
}

module.exports = { serverRoutes };
