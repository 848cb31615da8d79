'use strict';
// The signed-in user's AI connections as the settings list them: the user's connections with how
// many agents run on each, the providers a connection can be made for, adding one (the key is
// "checked": a credential that begins with "bad" is refused, as a provider would), checking one
// again and deleting one. The connections are the ones the agents' options list.

const { connectionsOf } = require('./agents');
const { Check, notFound } = require('./http');
const { nowIso } = require('./store');

// Example addresses only (documentation hosts): nothing here is a provider's real endpoint.
const PROVIDERS = [
  { value: 'anthropic', label: 'Anthropic \u00b7 Claude', kinds: ['api_key', 'subscription'], requires_base_url: false },
  { value: 'openai', label: 'OpenAI \u00b7 GPT', kinds: ['api_key'], requires_base_url: false },
  { value: 'google', label: 'Google \u00b7 Gemini', kinds: ['api_key', 'subscription'], requires_base_url: false },
  { value: 'qwen', label: 'Alibaba \u00b7 Qwen', kinds: ['api_key', 'subscription'], requires_base_url: true },
  { value: 'ollama', label: 'Ollama', kinds: ['none'], requires_base_url: true },
];

function agentsOn(state, connectionId) {
  let n = 0;
  for (const p of state.projects) {
    if (p.deleted || !p.agentSettings) continue;
    for (const s of Object.values(p.agentSettings)) if (s.connectionId === connectionId) n += 1;
  }
  return n;
}

function view(state, c) {
  const owner = state.users.get(c.ownerId);
  return {
    id: c.id, name: c.name, provider: c.provider, provider_label: c.provider_label, kind: c.kind, hint: c.hint,
    base_url: c.base_url, allows_custom_model: c.allows_custom_model, supports_effort: c.supports_effort,
    status: c.status, checked_at: c.checked_at, retry_at: c.retry_at, models: c.models,
    agents_count: agentsOn(state, c.id), agents: [], owner_name: owner ? owner.display_name : null, created_at: c.created_at,
  };
}

function mine(ctx) {
  return connectionsOf(ctx.state).filter((c) => c.ownerId === ctx.user.id);
}

function aiConnectionRoutes(r) {
  r.add('GET', '/settings/ai', (ctx) => ({
    connections: mine(ctx).map((c) => view(ctx.state, c)),
    providers: PROVIDERS.map((p) => ({ ...p, default_base_url: null })),
  }));

  r.add('POST', '/settings/ai', (ctx) => {
    const check = new Check(ctx.body);
    const name = check.string('name', { nullable: true, max: 255 });
    const value = check.string('provider', { required: true });
    const kind = check.string('kind', { required: true });
    const credential = check.string('credential', { max: 20000 });
    const baseUrl = check.string('base_url', { nullable: true, max: 2000 });
    const provider = PROVIDERS.find((p) => p.value === value);
    if (value !== undefined && !provider) check.fail('provider', 'The selected provider is invalid.');
    if (provider && kind !== undefined && !provider.kinds.includes(kind)) check.fail('kind', 'The selected kind is invalid.');
    if (kind !== 'none' && !credential) check.fail('credential', 'The credential field is required.');
    if (typeof credential === 'string' && credential.startsWith('bad')) check.fail('credential', 'The key does not work.');
    if (provider && provider.requires_base_url && !baseUrl && !(value === 'qwen' && kind === 'subscription')) {
      check.fail('base_url', 'The base url field is required.');
    }
    if (typeof baseUrl === 'string' && !/^https?:\/\/\S+$/.test(baseUrl)) check.fail('base_url', 'The base url field must be a valid URL.');
    check.done();
    const count = mine(ctx).filter((c) => c.provider === value && c.kind === kind).length;
    const now = nowIso();
    const c = {
      id: ctx.state.newId(), name: name || (kind === 'subscription' ? `subscription ${count + 1}` : null), provider: value,
      provider_label: provider.label, kind, hint: kind === 'none' ? null : `\u2026${credential.slice(-4)}`, base_url: baseUrl || null,
      allows_custom_model: kind === 'none', supports_effort: value === 'anthropic', status: 'ready', checked_at: now, retry_at: null,
      models: [], ownerId: ctx.user.id, created_at: now,
    };
    connectionsOf(ctx.state).push(c);
    return { status: 201, body: { connection: view(ctx.state, c) } };
  });

  const own = (ctx) => {
    const c = mine(ctx).find((x) => x.id === ctx.params.id);
    if (!c) throw notFound('AI connection');
    return c;
  };

  r.add('POST', '/settings/ai/:id/check', (ctx) => {
    const c = own(ctx);
    c.status = 'ready';
    c.checked_at = nowIso();
    c.retry_at = null;
    return { connection: view(ctx.state, c) };
  });

  r.add('DELETE', '/settings/ai/:id', (ctx) => {
    const c = own(ctx);
    const all = connectionsOf(ctx.state);
    all.splice(all.indexOf(c), 1);
    return { status: 204, body: null };
  });
}

module.exports = { aiConnectionRoutes };
