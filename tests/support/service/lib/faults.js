'use strict';
// Faults that the control API arms for tests: the next N requests matching a method and a path
// answer with a status, never answer (time out), or are delayed.

class Faults {
  constructor() {
    this.rules = [];
  }

  // rule: { method ("GET", or "*"), path (exact, or with "*" standing for one path segment or
  // "**" for any rest), count (default 1), and one of: status (with an optional body),
  // timeout: true (with hold_ms, default 60000), delay_ms }.
  add(rule) {
    const method = String(rule.method || '*').toUpperCase();
    const path = String(rule.path || '');
    if (!path.startsWith('/')) throw new Error('path must begin with "/"');
    const count = rule.count === undefined ? 1 : Number(rule.count);
    if (!Number.isInteger(count) || count < 1) throw new Error('count must be a positive whole number');
    let kind;
    if (rule.timeout) kind = 'timeout';
    else if (rule.delay_ms !== undefined) kind = 'delay';
    else if (rule.status !== undefined) kind = 'status';
    else throw new Error('a fault needs status, timeout or delay_ms');
    const status = Number(rule.status);
    if (kind === 'status' && !(Number.isInteger(status) && status >= 100 && status <= 599)) throw new Error('status must be an HTTP status');
    const pattern = path.split('/').map((seg) => (seg === '**' ? '.*' : seg === '*' ? '[^/]+' : seg.replace(/[.*+?^${}()|[\]\\]/g, '\\$&'))).join('/');
    const entry = {
      method, path, count, kind, regex: new RegExp(`^${pattern}$`),
      status, body: rule.body === undefined ? { message: `Injected failure with status ${status}.` } : rule.body,
      hold_ms: Number(rule.hold_ms || 60000), delay_ms: Number(rule.delay_ms || 0),
    };
    this.rules.push(entry);
    return this.describe(entry);
  }

  // The fault for this request, if one is armed; uses up one of its count.
  take(method, path) {
    const i = this.rules.findIndex((r) => (r.method === '*' || r.method === method) && r.regex.test(path));
    if (i < 0) return null;
    const rule = this.rules[i];
    rule.count -= 1;
    if (rule.count <= 0) this.rules.splice(i, 1);
    return rule;
  }

  clear() {
    this.rules = [];
  }

  describe(r) {
    return { method: r.method, path: r.path, remaining: r.count, kind: r.kind, status: r.kind === 'status' ? r.status : undefined, delay_ms: r.kind === 'delay' ? r.delay_ms : undefined };
  }

  list() {
    return this.rules.map((r) => this.describe(r));
  }
}

module.exports = { Faults };
