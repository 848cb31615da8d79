'use strict';
// The service's state and the changes to it. Every change that other clients must see returns
// the realtime events it causes; the routes send them, leaving out the sender's socket.

const crypto = require('crypto');
const fs = require('fs');
const seed = require('./seed');
const { between, rankAt } = require('./rank');
const views = require('./views');
const { HttpError, notFound, forbidden, invalid } = require('./http');

const NOTIFICATION_EVENT = 'Illuminate\\Notifications\\Events\\BroadcastNotificationCreated';

function nowIso() {
  return new Date().toISOString().replace(/\.\d{3}Z$/, 'Z');
}
function excerptOf(body) {
  return String(body).replace(/\s+/g, ' ').trim().slice(0, 140);
}

class Store {
  constructor(options) {
    this.options = { ...options };
    this.reset(options);
  }

  reset(options = {}) {
    this.options = { ...this.options, ...options };
    // Grows with every change, so that answers kept for speed know when they are stale.
    this.version = (this.version || 0) + 1;
    this.state = seed.build(this.options);
    const s = this.state;
    s.childrenOf = (id) => this.childrenOf(id);
    this.children = new Map();
    for (const t of s.tasks.values()) if (t.parent_id) this.link(t.id, t.parent_id);
    // Every reset keeps one signed-in session ready for tests that skip the device code.
    this.loadTokens();
    this.fixedToken = this.issueToken(s.meId, 'seed').token;
  }

  // ---- people and tokens

  me() {
    return this.state.users.get(this.state.meId);
  }

  issueToken(userId, name) {
    const s = this.state;
    const token = `${s.nextTokenId}|${crypto.randomBytes(24).toString('hex')}`;
    const record = { id: s.nextTokenId++, token, name, userId, created_at: nowIso(), last_used_at: null, expires_at: null, revoked: false };
    s.tokens.set(token, record);
    this.saveTokens();
    return record;
  }

  // With a token file (make demo), the signed-in sessions outlive the process: tokens handed out
  // by the sign-in are written there and read back at start, for the seeded user.
  loadTokens() {
    if (!this.options.tokenFile || !fs.existsSync(this.options.tokenFile)) return;
    let saved;
    try {
      saved = JSON.parse(fs.readFileSync(this.options.tokenFile, 'utf8'));
    } catch {
      return;
    }
    for (const t of Array.isArray(saved) ? saved : []) {
      if (typeof t.token !== 'string' || !Number.isInteger(t.id) || t.revoked) continue;
      this.state.tokens.set(t.token, { ...t, userId: this.state.meId, last_used_at: null, expires_at: null, revoked: false });
      this.state.nextTokenId = Math.max(this.state.nextTokenId, t.id + 1);
    }
  }

  saveTokens() {
    if (!this.options.tokenFile) return;
    const list = [...this.state.tokens.values()].filter((t) => !t.revoked && t.name !== 'seed')
      .map((t) => ({ id: t.id, token: t.token, name: t.name, created_at: t.created_at }));
    fs.writeFileSync(this.options.tokenFile, JSON.stringify(list), { mode: 0o600 });
  }

  userForToken(token) {
    const record = token ? this.state.tokens.get(token) : null;
    if (!record || record.revoked) return null;
    record.last_used_at = nowIso();
    return { user: this.state.users.get(record.userId), token: record };
  }

  tokensOf(userId) {
    return [...this.state.tokens.values()].filter((t) => t.userId === userId && !t.revoked);
  }

  revokeToken(userId, id) {
    const record = [...this.state.tokens.values()].find((t) => t.userId === userId && t.id === id && !t.revoked);
    if (!record) throw notFound('Token');
    record.revoked = true;
    this.saveTokens();
  }

  // ---- device codes

  createDeviceCode(clientName, { interval, expiresIn, origin }) {
    const s = this.state;
    const deviceCode = crypto.randomBytes(20).toString('hex');
    const letters = 'BCDFGHJKLMNPQRSTVWXZ';
    let userCode = '';
    for (let i = 0; i < 8; i++) userCode += letters[crypto.randomInt(letters.length)];
    userCode = `${userCode.slice(0, 4)}-${userCode.slice(4)}`;
    const record = {
      device_code: deviceCode, user_code: userCode, client_name: clientName, status: 'pending',
      created: Date.now(), expires_at: Date.now() + expiresIn * 1000, interval, last_poll: 0, polls: 0,
    };
    s.deviceCodes.set(deviceCode, record);
    return {
      device_code: deviceCode, user_code: userCode,
      verification_uri: `${origin}/device`, verification_uri_complete: `${origin}/device?user_code=${userCode}`,
      expires_in: expiresIn, interval,
    };
  }

  pendingDeviceCodes() {
    return [...this.state.deviceCodes.values()].filter((d) => d.status === 'pending' && d.expires_at > Date.now());
  }

  // Approves or denies the given pending code (by user code), or the newest pending one.
  decideDeviceCode(userCode, approve) {
    const pending = this.pendingDeviceCodes();
    const record = userCode ? pending.find((d) => d.user_code === userCode) : pending[pending.length - 1];
    if (!record) throw notFound('Pending device code');
    record.status = approve ? 'approved' : 'denied';
    return record;
  }

  // One poll: the token answer, or an OAuth-style error.
  pollDeviceCode(deviceCode) {
    const record = this.state.deviceCodes.get(deviceCode);
    const error = (code, status = 400) => new HttpError(status, { error: code, message: code.replace(/_/g, ' ') });
    if (!record) throw error('invalid_grant');
    const now = Date.now();
    if (record.expires_at <= now && record.status === 'pending') throw error('expired_token');
    if (record.status === 'denied') throw error('access_denied');
    if (record.status === 'used') throw error('invalid_grant');
    if (record.status === 'approved') {
      record.status = 'used';
      const token = this.issueToken(this.state.meId, record.client_name || 'device');
      return { access_token: token.token, token_type: 'Bearer', user: views.userBrief(this.me()) };
    }
    // Polling faster than the interval asks the client to slow down (with a small allowance
    // for timer jitter).
    const tooSoon = record.last_poll && now - record.last_poll < record.interval * 1000 - 250;
    record.last_poll = now;
    record.polls += 1;
    if (tooSoon) {
      record.interval += 5;
      throw error('slow_down');
    }
    throw error('authorization_pending');
  }

  // ---- projects, columns and tasks

  project(key, userId) {
    const p = this.state.projects.find((x) => !x.deleted && (x.slug === key || x.id === key));
    if (!p) throw notFound('Project');
    if (userId && !views.memberOf(p, userId) && !p.public_link) throw forbidden();
    return p;
  }

  requireAbility(p, userId, ability) {
    const m = views.memberOf(p, userId);
    const granted = m ? views.roleAbilities(m.role)[ability] : false;
    if (!(granted === true || granted === 'all' || granted === 'own')) throw forbidden();
  }

  column(p, id) {
    const c = p.columns.find((x) => x.id === id);
    if (!c) throw notFound('Column');
    return c;
  }

  task(p, id, { deleted = false } = {}) {
    const t = this.state.tasks.get(id);
    if (!t || t.projectId !== p.id || (t.deleted && !deleted)) throw notFound('Task');
    return t;
  }

  childrenOf(id) {
    const set = this.children.get(id);
    if (!set) return [];
    return [...set].map((c) => this.state.tasks.get(c)).filter((t) => t && !t.deleted);
  }

  link(childId, parentId) {
    if (!this.children.has(parentId)) this.children.set(parentId, new Set());
    this.children.get(parentId).add(childId);
  }
  unlink(childId, parentId) {
    const set = this.children.get(parentId);
    if (set) set.delete(childId);
  }

  // Places a task id in a column's ordered list, next to a neighbour or at the end; the task's
  // rank is set to fit. Renumbers the column when two neighbours leave no room.
  place(column, task, { beforeId = null, afterId = null } = {}) {
    const list = column.taskIds;
    let index = list.length;
    if (afterId) index = list.indexOf(afterId) + 1;
    else if (beforeId) index = list.indexOf(beforeId);
    list.splice(index, 0, task.id);
    const rankOf = (i) => (i >= 0 && i < list.length ? this.state.tasks.get(list[i]).rank : null);
    let rank = between(rankOf(index - 1), index + 1 < list.length ? rankOf(index + 1) : null);
    if (rank === null) {
      list.forEach((id, i) => { this.state.tasks.get(id).rank = rankAt(i + 1); });
      return true;
    }
    task.rank = rank;
    return false;
  }

  removeFromColumn(task, p) {
    const c = p.columns.find((x) => x.id === task.column_id);
    if (c) {
      const i = c.taskIds.indexOf(task.id);
      if (i >= 0) c.taskIds.splice(i, 1);
    }
  }

  // A page of a column after the cursor (rank, id), in board order.
  page(column, afterRank, afterId, size) {
    const list = column.taskIds;
    let start = 0;
    if (afterRank !== null || afterId !== null) {
      const rank = afterRank || '';
      const id = afterId || '';
      // Ranks grow along the list, so the first later task is found by bisection.
      let lo = 0;
      let hi = list.length;
      while (lo < hi) {
        const mid = (lo + hi) >> 1;
        const t = this.state.tasks.get(list[mid]);
        if (t.rank < rank || (t.rank === rank && t.id <= id)) lo = mid + 1;
        else hi = mid;
      }
      start = lo;
    }
    const ids = list.slice(start, start + size);
    return { tasks: ids.map((x) => this.state.tasks.get(x)), has_more: start + size < list.length };
  }

  record(p, actorId, verb, subject, extra = {}) {
    const event = {
      id: this.state.newId(), batch_id: extra.batch_id || this.state.newId(), verb,
      field: extra.field || null, old_value: extra.old_value === undefined ? null : extra.old_value,
      new_value: extra.new_value === undefined ? null : extra.new_value, payload: extra.payload || null,
      subject_type: 'task', subject_id: subject.id, subject_label: subject.title, projectId: p.id,
      actorId, created_at: nowIso(), is_revertible: extra.is_revertible !== false,
      reverts_event_id: extra.reverts_event_id || null, reverted_by: null,
    };
    this.state.activity.unshift(event);
    return event;
  }

  notify(userId, notificationInput) {
    if (!userId) return null;
    const n = seed.notification(this.state, { id: this.state.newId(), created_at: nowIso(), read_at: null, ...notificationInput });
    if (!this.state.notifications.has(userId)) this.state.notifications.set(userId, []);
    this.state.notifications.get(userId).unshift(n);
    return { channel: `private-users.${userId}`, event: NOTIFICATION_EVENT, data: n };
  }
}

module.exports = { Store, NOTIFICATION_EVENT, nowIso, excerptOf, invalid };
