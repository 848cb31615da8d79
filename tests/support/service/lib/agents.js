'use strict';
// A project's AI agents: the list (one object per agent with its person, connection, model and
// current run), the editor's options (the signed-in user's AI connections and the palette), the
// save of an agent's settings, its vacation and its removal from the project. Agents are the
// project's agent users; their settings are kept per project. The AI connections are the
// signed-in user's own, made once.

const views = require('./views');
const { Check, notFound } = require('./http');

const PALETTE = ['#3984FF', '#16A878', '#7C4DFF', '#E9781B', '#D73A69', '#00A7D4', '#F6B100', '#79747E'];
const EFFORTS = ['low', 'medium', 'high', 'xhigh', 'max'];
const RFC3339 = /^\d{4}-\d{2}-\d{2}T\d{2}:\d{2}:\d{2}(\.\d{1,9})?(Z|[+-]\d{2}:\d{2})$/;

function connectionsOf(state) {
  if (!state.aiConnections) {
    state.aiConnections = [
      {
        id: state.newId(), name: 'Team key', provider: 'anthropic', provider_label: 'Anthropic \u00b7 Claude', kind: 'api_key',
        hint: 'sk-\u20267f3a', base_url: null, allows_custom_model: false, supports_effort: true, status: 'ready',
        checked_at: null, retry_at: null, models: ['claude-opus-4', 'claude-sonnet-4'], ownerId: state.meId,
        created_at: '2025-01-10T09:00:00+00:00',
      },
      {
        id: state.newId(), name: null, provider: 'ollama', provider_label: 'Ollama', kind: 'none', hint: null,
        base_url: 'http://gpu.local:11434', allows_custom_model: true, supports_effort: false, status: null,
        checked_at: null, retry_at: null, models: [], ownerId: state.meId, created_at: '2025-02-01T09:00:00+00:00',
      },
    ];
  }
  return state.aiConnections;
}

// The connection as the options list it.
function connectionView(state, c, userId) {
  const owner = state.users.get(c.ownerId);
  return {
    id: c.id, name: c.name, provider: c.provider, provider_label: c.provider_label, kind: c.kind, hint: c.hint,
    base_url: c.base_url, allows_custom_model: c.allows_custom_model, supports_effort: c.supports_effort,
    status: c.status, checked_at: c.checked_at, retry_at: c.retry_at, models: c.models,
    owner_name: owner ? owner.display_name : null, created_at: c.created_at,
  };
}

// The agents' settings of a project, made on first use: the first agent works on the user's
// first connection, the second rests on vacation.
function settingsOf(state, p) {
  if (!p.agentSettings) {
    const [first] = connectionsOf(state);
    p.agentSettings = {};
    p.agentIds.forEach((id, i) => {
      p.agentSettings[id] = {
        connectionId: first.id, model: i === 0 ? 'claude-opus-4' : null, effort: i === 0 ? 'medium' : null,
        max_turns: i === 0 ? 30 : null, instructions: i === 0 ? 'Review pull requests and keep the board tidy.' : null,
        on_vacation: i === 1, vacation_started_at: i === 1 ? '2025-03-01T08:00:00+00:00' : null,
      };
    });
  }
  return p.agentSettings;
}

function agentView(ctx, p, id) {
  const state = ctx.state;
  const u = state.users.get(id);
  const s = settingsOf(state, p)[id];
  const c = connectionsOf(state).find((x) => x.id === s.connectionId);
  const run = (state.agentRuns || []).find((r) => r.agent_id === id && r.project_id === p.id && r.status === 'running');
  const task = run ? state.tasks.get(run.task_id) : null;
  return {
    id,
    agent: { ...views.userBrief(u), name: u.display_name },
    on_vacation: s.on_vacation,
    vacation_started_at: s.vacation_started_at,
    model: s.model,
    resolved_model: s.model || (c && c.models[0]) || null,
    effort: s.effort,
    max_turns: s.max_turns,
    instructions: s.instructions,
    connection: c ? { ...connectionView(state, c, ctx.user.id), is_mine: c.ownerId === ctx.user.id } : null,
    active_run: task ? { id: run.id, task_id: task.id, task_title: task.title } : null,
  };
}

function agentIn(ctx, p) {
  const id = ctx.params.agent;
  if (!p.agentIds.includes(id)) throw notFound('Agent');
  return id;
}

function agentRoutes(r) {
  r.add('GET', '/p/:project/agents', (ctx) => {
    const p = ctx.project();
    const m = views.memberOf(p, ctx.user.id);
    return {
      agents: p.agentIds.map((id) => agentView(ctx, p, id)),
      members: [],
      can_manage: !!m && (m.role === 'owner' || m.role === 'admin'),
    };
  });

  r.add('GET', '/p/:project/agents/options', (ctx) => {
    const p = ctx.project();
    return {
      connections: connectionsOf(ctx.state).filter((c) => c.ownerId === ctx.user.id).map((c) => connectionView(ctx.state, c, ctx.user.id)),
      colors: PALETTE,
      toolchains: [{ value: 'node', label: 'Node.js', default_version: '20' }],
      builtin_tools: ['bash', 'web'],
      repository_connected: !!p.pull_requests_synced,
    };
  });

  r.add('PATCH', '/p/:project/agents/:agent', (ctx) => {
    const p = ctx.project();
    ctx.store.requireAbility(p, ctx.user.id, 'members_manage');
    const id = agentIn(ctx, p);
    const s = settingsOf(ctx.state, p)[id];
    const check = new Check(ctx.body);
    const name = check.string('name', { required: true, max: 255 });
    const username = check.string('username', { max: 64 });
    const color = check.string('color', { nullable: true, max: 16 });
    const connectionId = check.string('ai_connection_id', { required: true });
    const model = check.string('model', { max: 255 });
    const effort = check.string('effort');
    const maxTurns = check.integer('max_turns', { min: 1, max: 1000 });
    const instructions = check.string('instructions', { max: 20000 });
    if (username !== undefined && !/^[A-Za-z0-9_.-]+$/.test(username)) check.fail('username', 'The username may only contain letters, numbers, dashes, dots and underscores.');
    if (username !== undefined && [...ctx.state.users.values()].some((u) => u.id !== id && u.username === username)) check.fail('username', 'The username has already been taken.');
    if (effort !== undefined && !EFFORTS.includes(effort)) check.fail('effort', 'The selected effort is invalid.');
    const known = connectionsOf(ctx.state).some((c) => c.id === connectionId && (c.ownerId === ctx.user.id || c.id === s.connectionId));
    if (connectionId !== undefined && !known) check.fail('ai_connection_id', 'The selected ai connection id is invalid.');
    check.done();
    const u = ctx.state.users.get(id);
    u.display_name = name;
    if (username !== undefined) u.username = username;
    if (typeof color === 'string') u.color = color;
    // What the body leaves out goes back to the connection's default.
    Object.assign(s, {
      connectionId, model: model === undefined ? null : model, effort: effort === undefined ? null : effort,
      max_turns: maxTurns === undefined ? null : maxTurns, instructions: instructions === undefined ? null : instructions,
    });
    return { agent: agentView(ctx, p, id) };
  });

  r.add('PATCH', '/p/:project/agents/:agent/vacation', (ctx) => {
    const p = ctx.project();
    ctx.store.requireAbility(p, ctx.user.id, 'members_manage');
    const id = agentIn(ctx, p);
    const check = new Check(ctx.body);
    const on = check.boolean('on_vacation', { required: true });
    const started = check.string('vacation_started_at', { nullable: true });
    if (typeof started === 'string' && !(RFC3339.test(started) && !Number.isNaN(Date.parse(started)))) check.fail('vacation_started_at', 'The vacation started at field must be a valid date.');
    if (on === true && !started) check.fail('vacation_started_at', 'The vacation started at field is required when on vacation is true.');
    check.done();
    const s = settingsOf(ctx.state, p)[id];
    s.on_vacation = on;
    s.vacation_started_at = on ? started : null;
    return { agent: agentView(ctx, p, id) };
  });

  r.add('DELETE', '/p/:project/agents/:agent', (ctx) => {
    const p = ctx.project();
    ctx.store.requireAbility(p, ctx.user.id, 'members_manage');
    const id = agentIn(ctx, p);
    p.agentIds = p.agentIds.filter((x) => x !== id);
    return { status: 204, body: null };
  });
}

module.exports = { agentRoutes, connectionsOf };
