'use strict';
// The control API for tests, under /_control, only on this program: reset to a seed, decide the
// pending device code, arm faults, push or drop realtime, and read back the state.

const views = require('./views');
const { HttpError } = require('./http');
const { topUp } = require('./billing');

function buildControl(service) {
  const routes = [];
  const add = (method, path, handler) => routes.push({ method, regex: new RegExp(`^/_control${path.replace(/:([a-z]+)/g, '([^/]+)')}$`), path, handler });
  const field = (body, key) => (body && typeof body === 'object' ? body[key] : undefined);
  const store = () => service.store;

  add('GET', '', () => ({ control: routes.map((r) => `${r.method} /_control${r.path}`), api: service.router.list() }));

  add('POST', '/reset', (body) => {
    const options = {};
    for (const key of ['seed', 'tasks', 'notifications']) {
      const v = field(body, key);
      if (v === undefined) continue;
      if (!Number.isInteger(v) || v < 0) throw new HttpError(422, { message: `${key} must be a whole number` });
      options[key] = v;
    }
    store().reset(options);
    service.faults.clear();
    service.realtime.dropAll();
    return { seed: store().options.seed, tasks: store().options.tasks, notifications: store().options.notifications };
  });

  // A token of the seeded user that is valid without the device code (for tests that start
  // signed in, and for benchmarks).
  add('GET', '/session', () => ({ token: store().fixedToken, user: views.userBrief(store().me()) }));

  // Another token of the seeded user, as a sign-in on another device would make (body `name`).
  add('POST', '/tokens', (body) => {
    const name = field(body, 'name');
    const t = store().issueToken(store().state.meId, typeof name === 'string' ? name : 'device');
    return { id: t.id, token: t.token, name: t.name };
  });

  // Money into the seeded user's wallet (body `amount` in hundredths, optional `note`).
  add('POST', '/billing/top-up', (body) => {
    const amount = field(body, 'amount');
    if (!Number.isInteger(amount) || amount <= 0) throw new HttpError(422, { message: 'amount must be a positive whole number' });
    const note = field(body, 'note');
    topUp(store().state, amount, typeof note === 'string' ? note : null);
    return { balance: store().state.billing.balance };
  });

  add('GET', '/device', () => ({
    pending: store().pendingDeviceCodes().map((d) => ({ user_code: d.user_code, client_name: d.client_name, polls: d.polls, interval: d.interval })),
  }));
  const decide = (approve) => (body) => {
    const code = field(body, 'user_code');
    const d = store().decideDeviceCode(typeof code === 'string' ? code : null, approve);
    return { user_code: d.user_code, status: d.status };
  };
  add('POST', '/device/approve', decide(true));
  add('POST', '/device/deny', decide(false));

  add('GET', '/faults', () => ({ faults: service.faults.list() }));
  add('POST', '/faults', (body) => {
    try {
      return { fault: service.faults.add(body || {}) };
    } catch (e) {
      throw new HttpError(422, { message: e.message });
    }
  });
  add('DELETE', '/faults', () => {
    service.faults.clear();
    return { faults: [] };
  });

  add('GET', '/realtime', () => service.realtime.snapshot());
  add('POST', '/realtime/push', (body) => {
    const channel = field(body, 'channel');
    const event = field(body, 'event');
    if (typeof channel !== 'string' || typeof event !== 'string') throw new HttpError(422, { message: 'channel and event are required' });
    const except = field(body, 'except_socket_id');
    const data = field(body, 'data');
    return { delivered: service.realtime.broadcast(channel, event, data === undefined ? {} : data, typeof except === 'string' ? except : null) };
  });
  add('POST', '/realtime/drop', () => ({ dropped: service.realtime.dropAll() }));

  add('GET', '/requests', (body, url) => {
    const since = Number(url.searchParams.get('since') || 0);
    return { requests: service.requests.slice(Math.max(0, since)), total: service.requests.length };
  });
  add('GET', '/timings', () => {
    const out = {};
    for (const [route, t] of service.timings) out[route] = { count: t.count, mean_us: Math.round(t.total / t.count), max_us: t.max };
    return { timings: out };
  });
  add('DELETE', '/timings', () => {
    service.timings.clear();
    return { timings: {} };
  });

  add('GET', '/state', () => {
    const s = store().state;
    return {
      user: views.userBrief(store().me()),
      projects: s.projects.filter((p) => !p.deleted).map((p) => ({
        id: p.id, slug: p.slug, name: p.name,
        columns: p.columns.map((c) => ({ id: c.id, name: c.name, rank: c.rank, task_ids: [...c.taskIds] })),
      })),
      tokens: [...s.tokens.values()].map((t) => ({ id: t.id, name: t.name, user_id: t.userId, revoked: t.revoked })),
      unread_notifications: (s.notifications.get(s.meId) || []).filter((n) => !n.read_at).length,
    };
  });
  add('GET', '/state/tasks/:id', (body, url, params) => {
    const t = store().state.tasks.get(decodeURIComponent(params[0]));
    if (!t) throw new HttpError(404, { message: 'Task not found.' });
    return { task: views.task(store().state, t, { full: true, origin: service.origin }), deleted: t.deleted };
  });

  return (req, url, body) => {
    for (const r of routes) {
      if (r.method !== req.method) continue;
      const m = r.regex.exec(url.pathname);
      if (m) return r.handler(body, url, m.slice(1));
    }
    throw new HttpError(404, { message: `No control route ${req.method} ${url.pathname}.` });
  };
}

module.exports = { buildControl };
