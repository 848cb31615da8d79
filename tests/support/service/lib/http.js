'use strict';
// The small HTTP layer: routes from path templates, the service's error shape, validation.

class HttpError extends Error {
  constructor(status, body) {
    super(body && body.message ? body.message : `status ${status}`);
    this.status = status;
    this.body = body;
  }
}

const notFound = (what) => new HttpError(404, { message: `${what} not found.` });
const forbidden = () => new HttpError(403, { message: 'This action is unauthorized.' });

// Laravel-style validation failure: the first message, and every message by field.
function invalid(errors) {
  const fields = Object.keys(errors);
  const first = errors[fields[0]][0];
  const more = fields.reduce((n, f) => n + errors[f].length, 0) - 1;
  const message = more > 0 ? `${first} (and ${more} more error${more > 1 ? 's' : ''})` : first;
  return new HttpError(422, { message, errors });
}

// Field checks on a JSON body; every failure is collected, then thrown as one 422.
class Check {
  constructor(body) {
    this.body = body && typeof body === 'object' && !Array.isArray(body) ? body : {};
    this.errors = {};
  }
  fail(field, text) {
    (this.errors[field] = this.errors[field] || []).push(text);
  }
  has(field) {
    return Object.prototype.hasOwnProperty.call(this.body, field);
  }
  string(field, { required = false, nullable = false, max = 10000 } = {}) {
    const v = this.body[field];
    if (v === undefined || (v === null && !nullable) || v === '') {
      if (required) this.fail(field, `The ${field.replace(/_/g, ' ')} field is required.`);
      return v === null && nullable ? null : undefined;
    }
    if (v === null) return null;
    if (typeof v !== 'string') this.fail(field, `The ${field.replace(/_/g, ' ')} field must be a string.`);
    else if (v.length > max) this.fail(field, `The ${field.replace(/_/g, ' ')} field must not be greater than ${max} characters.`);
    return v;
  }
  // True when the field is absent or null (a failure when it is required).
  absent(field, required) {
    const v = this.body[field];
    if (v !== undefined && v !== null) return false;
    if (required) this.fail(field, `The ${field.replace(/_/g, ' ')} field is required.`);
    return true;
  }
  boolean(field, { required = false } = {}) {
    const v = this.body[field];
    if (this.absent(field, required)) return undefined;
    if (typeof v !== 'boolean') this.fail(field, `The ${field.replace(/_/g, ' ')} field must be true or false.`);
    return v;
  }
  integer(field, { min = -Infinity, max = Infinity, required = false } = {}) {
    const v = this.body[field];
    if (this.absent(field, required)) return undefined;
    if (!Number.isInteger(v)) this.fail(field, `The ${field.replace(/_/g, ' ')} field must be an integer.`);
    else if (v < min || v > max) this.fail(field, `The ${field.replace(/_/g, ' ')} field must be between ${min} and ${max}.`);
    return v;
  }
  strings(field, { required = false } = {}) {
    const v = this.body[field];
    if (this.absent(field, required)) return undefined;
    if (!Array.isArray(v) || v.some((x) => typeof x !== 'string')) {
      this.fail(field, `The ${field.replace(/_/g, ' ')} field must be a list of ids.`);
      return undefined;
    }
    return v;
  }
  date(field) {
    const v = this.string(field, { nullable: true });
    if (typeof v === 'string' && !/^\d{4}-\d{2}-\d{2}$/.test(v)) this.fail(field, `The ${field.replace(/_/g, ' ')} field must be a date of the form YYYY-MM-DD.`);
    return v;
  }
  time(field) {
    const v = this.string(field, { nullable: true });
    if (typeof v === 'string' && !/^\d{2}:\d{2}(:\d{2})?$/.test(v)) this.fail(field, `The ${field.replace(/_/g, ' ')} field must be a time of the form HH:MM.`);
    return v;
  }
  done() {
    if (Object.keys(this.errors).length) throw invalid(this.errors);
  }
}

// Routes from templates such as "/p/:project/tasks/:task"; a parameter is one path segment,
// percent-decoded.
class Router {
  constructor() {
    this.routes = [];
  }
  add(method, template, handler, options = {}) {
    const names = [];
    const pattern = template.replace(/:([a-z_]+)/g, (_, name) => {
      names.push(name);
      return '([^/]+)';
    });
    this.routes.push({ method, template, regex: new RegExp(`^${pattern}$`), names, handler, options });
  }
  match(method, path) {
    for (const r of this.routes) {
      if (r.method !== method) continue;
      const m = r.regex.exec(path);
      if (!m) continue;
      const params = {};
      try {
        r.names.forEach((n, i) => { params[n] = decodeURIComponent(m[i + 1]); });
      } catch {
        continue;
      }
      return { route: r, params };
    }
    return null;
  }
  list() {
    return this.routes.map((r) => `${r.method} ${r.template}`);
  }
}

module.exports = { HttpError, notFound, forbidden, invalid, Check, Router };
