'use strict';
// A project's environment file (its path in the repository, whether every agent gets all of it,
// its text), the keys of it each agent may read, and the agents' open requests: for access to
// keys ("env_access": approving adds the keys to the agent's list) or for a change of the file
// ("env_change": approving sets its `variables` in the text, a line each, replacing a line of the
// same key). Every project starts with a small file, a grant and one request of each kind.

const { Check, notFound } = require('./http');
const { nowIso } = require('./store');

const none = { status: 204, body: null };

function environmentOf(state, p) {
  if (!p.environment) {
    const [first, second] = p.agentIds;
    const grants = {};
    for (const id of p.agentIds) grants[id] = [];
    if (first) grants[first] = ['APP_URL'];
    p.environment = {
      path: '.env',
      shared_with_all_agents: false,
      content: '# The app\nAPP_URL=https://example.test\nexport DATABASE_URL=postgres://db.example.test/app\nMAIL_FROM=robot@example.test\n',
      grants,
      requests: [],
    };
    if (first) {
      p.environment.requests.push({
        id: state.newId(), agentId: first, kind: 'env_access', keys: ['DATABASE_URL'], variables: {},
        reason: 'The migrations need the database.', created_at: nowIso(),
      });
    }
    if (second || first) {
      p.environment.requests.push({
        id: state.newId(), agentId: second || first, kind: 'env_change', keys: ['QUEUE'], variables: { QUEUE: 'redis' },
        reason: null, created_at: nowIso(),
      });
    }
  }
  return p.environment;
}

function agentName(state, id) {
  const u = state.users.get(id);
  return u ? u.username || u.display_name : id;
}

function view(ctx, p) {
  const e = environmentOf(ctx.state, p);
  return {
    environment: { path: e.path, shared_with_all_agents: e.shared_with_all_agents, content: e.content },
    agents: p.agentIds.map((id) => {
      const u = ctx.state.users.get(id);
      return { id, name: u ? u.display_name : id, username: u ? u.username || null : null, env_keys: e.grants[id] || [] };
    }),
    requests: e.requests.map((r) => ({
      id: r.id, agent: agentName(ctx.state, r.agentId), kind: r.kind, keys: r.keys, variables: r.variables, reason: r.reason,
      task: null, created_at: r.created_at,
    })),
  };
}

// Sets each variable on a line of its own: the first line of that key is replaced, others added.
function withVariables(content, variables) {
  const lines = content.split('\n');
  for (const [key, value] of Object.entries(variables)) {
    const at = lines.findIndex((l) => l.trim().replace(/^export /, '').split('=')[0].trim() === key);
    if (at >= 0) lines[at] = `${key}=${value}`;
    else {
      if (lines.length && lines[lines.length - 1] === '') lines.pop();
      lines.push(`${key}=${value}`, '');
    }
  }
  return lines.join('\n');
}

function requestIn(ctx, p) {
  const e = environmentOf(ctx.state, p);
  const at = e.requests.findIndex((r) => r.id === ctx.params.request);
  if (at < 0) throw notFound('Request');
  return { e, at, request: e.requests[at] };
}

function environmentRoutes(r) {
  r.add('GET', '/p/:project/environment', (ctx) => {
    const p = ctx.project();
    ctx.store.requireAbility(p, ctx.user.id, 'settings_view');
    return view(ctx, p);
  });

  r.add('PUT', '/p/:project/environment', (ctx) => {
    const p = ctx.project();
    ctx.store.requireAbility(p, ctx.user.id, 'settings_manage');
    const check = new Check(ctx.body);
    const path = check.string('path', { required: true, max: 255 });
    const shared = check.boolean('shared_with_all_agents');
    const content = ctx.body ? ctx.body.content : undefined;
    if (content !== undefined && content !== null && typeof content !== 'string') check.fail('content', 'The content field must be a string.');
    else if (typeof content === 'string' && content.length > 1000000) check.fail('content', 'The content field must not be greater than 1000000 characters.');
    check.done();
    const e = environmentOf(ctx.state, p);
    e.path = path;
    if (shared !== undefined) e.shared_with_all_agents = shared;
    if (typeof content === 'string') e.content = content;
    return view(ctx, p);
  });

  r.add('PUT', '/p/:project/environment/agents/:agent', (ctx) => {
    const p = ctx.project();
    ctx.store.requireAbility(p, ctx.user.id, 'settings_manage');
    if (!p.agentIds.includes(ctx.params.agent)) throw notFound('Agent');
    const check = new Check(ctx.body);
    const keys = check.strings('env_keys', { required: true });
    check.done();
    const e = environmentOf(ctx.state, p);
    e.grants[ctx.params.agent] = [...new Set(keys)];
    return { env_keys: e.grants[ctx.params.agent] };
  });

  r.add('POST', '/p/:project/environment/requests/:request/approve', (ctx) => {
    const p = ctx.project();
    ctx.store.requireAbility(p, ctx.user.id, 'settings_manage');
    const { e, at, request } = requestIn(ctx, p);
    if (request.kind === 'env_change') e.content = withVariables(e.content, request.variables);
    else e.grants[request.agentId] = [...new Set([...(e.grants[request.agentId] || []), ...request.keys])];
    e.requests.splice(at, 1);
    return none;
  });

  r.add('POST', '/p/:project/environment/requests/:request/decline', (ctx) => {
    const p = ctx.project();
    ctx.store.requireAbility(p, ctx.user.id, 'settings_manage');
    const { e, at } = requestIn(ctx, p);
    e.requests.splice(at, 1);
    return none;
  });
}

module.exports = { environmentRoutes };
