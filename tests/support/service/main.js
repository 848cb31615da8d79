#!/usr/bin/env node
'use strict';
// vuro-local-service: a stateful, in-memory stand-in for the hosted service, for end-to-end
// tests and `make demo`. One port serves the HTTP API (/api/v1), the broadcasting auth, the
// health check (/up), the realtime endpoint (/app/<key>, Pusher protocol 7) and the control API
// for tests (/_control). See README.md for the routes.

const http = require('http');
const fs = require('fs');
const { Store } = require('./lib/store');
const { Realtime } = require('./lib/realtime');
const { buildRouter } = require('./lib/api');
const { storePut } = require('./lib/attachments');
const { HttpError } = require('./lib/http');
const { buildControl } = require('./lib/control');
const { Faults } = require('./lib/faults');

const USAGE = `usage: main.js [--host 127.0.0.1] [--port 0] [--seed 1] [--tasks 240] [--notifications 60]
               [--log FILE] [--device-interval 1] [--device-expires 600] [--today YYYY-MM-DD]
               [--token-file FILE]
Prints "VURO_API_URL=http://host:port" on the first line of standard output once it listens.`;

function parseArgs(argv) {
  const o = {
    host: '127.0.0.1', port: Number(process.env.PORT || 0), seed: 1, tasks: 240, notifications: 60,
    log: null, tokenFile: null, deviceInterval: 1, deviceExpires: 600, today: new Date().toISOString().slice(0, 10),
  };
  const numbers = { '--port': 'port', '--seed': 'seed', '--tasks': 'tasks', '--notifications': 'notifications', '--device-interval': 'deviceInterval', '--device-expires': 'deviceExpires' };
  for (let i = 0; i < argv.length; i++) {
    const a = argv[i];
    const value = argv[i + 1];
    if (a === '--help' || a === '-h') {
      console.log(USAGE);
      process.exit(0);
    } else if (numbers[a]) {
      const n = Number(value);
      if (!Number.isInteger(n) || n < 0) throw new Error(`${a} needs a whole number, not ${value}`);
      o[numbers[a]] = n;
      i++;
    } else if (a === '--host' || a === '--log' || a === '--today' || a === '--token-file') {
      if (value === undefined) throw new Error(`${a} needs a value`);
      o[a === '--token-file' ? 'tokenFile' : a.slice(2)] = value;
      i++;
    } else {
      throw new Error(`unknown option ${a}\n${USAGE}`);
    }
  }
  if (!/^\d{4}-\d{2}-\d{2}$/.test(o.today)) throw new Error('--today needs YYYY-MM-DD');
  return o;
}

function readBody(req, limit) {
  return new Promise((resolve, reject) => {
    const chunks = [];
    let size = 0;
    req.on('data', (c) => {
      size += c.length;
      if (size > limit) {
        reject(new HttpError(413, { message: 'The request body is too large.' }));
        req.destroy();
        return;
      }
      chunks.push(c);
    });
    req.on('end', () => resolve(Buffer.concat(chunks)));
    req.on('error', reject);
  });
}

function parseBody(req, raw) {
  if (!raw.length) return null;
  const type = String(req.headers['content-type'] || '');
  if (type.startsWith('application/x-www-form-urlencoded')) return Object.fromEntries(new URLSearchParams(raw.toString('utf8')));
  if (type.startsWith('application/json') || type === '') {
    try {
      return JSON.parse(raw.toString('utf8'));
    } catch {
      throw new HttpError(400, { message: 'The request body is not valid JSON.' });
    }
  }
  return raw;
}

function bearer(req) {
  const h = String(req.headers.authorization || '');
  return h.startsWith('Bearer ') ? h.slice(7).trim() : null;
}

class Service {
  constructor(options) {
    this.options = options;
    this.store = new Store({ seed: options.seed, tasks: options.tasks, notifications: options.notifications, today: options.today, tokenFile: options.tokenFile });
    this.realtime = new Realtime({ key: 'vuro-local', secret: 'vuro-local-secret' });
    this.router = buildRouter();
    // Where the realtime endpoint is: this same origin.
    this.router.add('GET', '/realtime', () => ({ key: this.realtime.key, url: this.origin }));
    this.faults = new Faults();
    this.control = buildControl(this);
    this.requests = []; // the last requests, for the control API
    this.timings = new Map(); // route -> { count, total, max } in microseconds
    this.log = options.log ? fs.createWriteStream(options.log, { flags: 'a' }) : null;
    this.server = http.createServer((req, res) => this.handle(req, res));
    this.server.keepAliveTimeout = 60000;
    this.server.on('upgrade', (req, socket, head) => {
      if (!this.realtime.handleUpgrade(req, socket, head)) socket.destroy();
    });
  }

  listen() {
    return new Promise((resolve, reject) => {
      this.server.once('error', reject);
      this.server.listen(this.options.port, this.options.host, () => {
        this.port = this.server.address().port;
        this.origin = `http://${this.options.host}:${this.port}`;
        resolve(this.origin);
      });
    });
  }

  answer(res, status, body, headers = {}) {
    if (res.headersSent || res.destroyed) return;
    let payload = '';
    const h = { ...headers };
    if (Buffer.isBuffer(body)) payload = body;
    else if (body !== null && body !== undefined && status !== 204) {
      payload = typeof body === 'string' ? body : JSON.stringify(body);
      if (!h['Content-Type']) h['Content-Type'] = typeof body === 'string' ? 'text/plain; charset=utf-8' : 'application/json';
    }
    h['Content-Length'] = Buffer.byteLength(payload);
    res.writeHead(status, h);
    res.end(payload);
  }

  async handle(req, res) {
    const url = new URL(req.url, 'http://local');
    const path = url.pathname;
    const entry = { method: req.method, path, query: url.search, socket_id: req.headers['x-socket-id'] || null, status: 0, us: 0 };
    let routeName = `${req.method} ${path}`;
    res.on('finish', () => {
      entry.status = res.statusCode;
      this.requests.push(entry);
      if (this.requests.length > 5000) this.requests.splice(0, 1000);
      if (this.log) this.log.write(`${new Date().toISOString()} ${req.method} ${path}${url.search} ${res.statusCode} ${entry.us}us\n`);
    });
    let started = 0n;
    try {
      const raw = await readBody(req, 64 * 1024 * 1024);
      // The JSON body of an API request, for tests that check what a client sent.
      if (!path.startsWith('/_control') && raw.length && raw.length <= 65536 && String(req.headers['content-type'] || '').startsWith('application/json')) {
        try {
          entry.body = JSON.parse(raw.toString('utf8'));
        } catch {
          // answered as invalid JSON below
        }
      }
      // The service's own time: from the whole request read to the answer written.
      started = process.hrtime.bigint();
      if (!path.startsWith('/_control')) {
        const fault = this.faults.take(req.method, path);
        if (fault) {
          entry.fault = fault.kind;
          if (fault.kind === 'timeout') {
            // Never answer; the connection closes after the hold so that nothing leaks.
            setTimeout(() => req.socket.destroy(), fault.hold_ms);
            return;
          }
          if (fault.kind === 'status') return this.answer(res, fault.status, fault.body);
          if (fault.kind === 'delay') {
            await new Promise((r) => setTimeout(r, fault.delay_ms));
            started = process.hrtime.bigint();
          }
        }
      }
      const result = await this.dispatch(req, url, raw, (name) => { routeName = name; });
      if (result === undefined) return;
      const status = result && result.status !== undefined && 'body' in result ? result.status : 200;
      const body = result && result.status !== undefined && 'body' in result ? result.body : result;
      this.answer(res, status, body, (result && result.headers) || {});
    } catch (e) {
      if (e instanceof HttpError) this.answer(res, e.status, e.body);
      else {
        console.error(`vuro-local-service: ${req.method} ${path}: ${e && e.stack ? e.stack : e}`);
        this.answer(res, 500, { message: 'Server Error' });
      }
    } finally {
      entry.us = started ? Number((process.hrtime.bigint() - started) / 1000n) : 0;
      const t = this.timings.get(routeName) || { count: 0, total: 0, max: 0 };
      t.count += 1;
      t.total += entry.us;
      t.max = Math.max(t.max, entry.us);
      this.timings.set(routeName, t);
    }
  }

  // The signed-in user of a request, or a 401 in the service's error shape.
  authenticate(req) {
    const found = this.store.userForToken(bearer(req));
    if (!found) throw new HttpError(401, { message: 'Unauthenticated.' });
    return found;
  }

  async dispatch(req, url, raw, name) {
    const path = url.pathname;
    if (path === '/up') {
      name('GET /up');
      return { status: 200, body: 'OK' };
    }
    if (path.startsWith('/_control')) {
      name(`${req.method} /_control`);
      return this.control(req, url, parseBody(req, raw));
    }
    if (path === '/device') {
      name('GET /device');
      const code = url.searchParams.get('user_code') || '';
      const safe = code.replace(/[^A-Z0-9-]/gi, '');
      return { status: 200, body: `<!doctype html><meta charset="utf-8"><title>Vuro local service</title><p>Device code <b>${safe}</b>: this local service approves it through its control API (make demo does so by itself).</p>`, headers: { 'Content-Type': 'text/html; charset=utf-8' } };
    }
    if (path === '/api/broadcasting/auth' && req.method === 'POST') {
      name('POST /api/broadcasting/auth');
      return this.broadcastingAuth(req, parseBody(req, raw));
    }
    const file = /^\/files\/([^/]+)\/[^/]+$/.exec(path);
    if (file && req.method === 'GET') {
      name('GET /files/:id/:name');
      this.authenticate(req);
      const a = this.store.state.attachments.get(decodeURIComponent(file[1]));
      if (!a || !a.bytes) throw new HttpError(404, { message: 'File not found.' });
      // As the hosted service does: the API address of a file sends the caller on to its bytes in
      // the storage, whose address needs no token.
      return { status: 302, body: '', headers: { Location: `${this.origin}/storage/files/${encodeURIComponent(a.id)}` } };
    }
    const avatar = /^\/storage\/avatars\/([^/]+)$/.exec(path);
    if (avatar && req.method === 'GET') {
      name('GET /storage/avatars/:id');
      const bytes = (this.store.state.avatars || new Map()).get(decodeURIComponent(avatar[1]));
      if (!bytes) throw new HttpError(404, { message: 'File not found.' });
      return { status: 200, body: bytes, headers: { 'Content-Type': 'image/png' } };
    }
    const storedFile = /^\/storage\/files\/([^/]+)$/.exec(path);
    if (storedFile && req.method === 'GET') {
      name('GET /storage/files/:id');
      const a = this.store.state.attachments.get(decodeURIComponent(storedFile[1]));
      if (!a || !a.bytes) throw new HttpError(404, { message: 'File not found.' });
      return { status: 200, body: a.bytes, headers: { 'Content-Type': a.mime_type, 'Content-Disposition': `inline; filename="${a.name.replace(/"/g, '')}"` } };
    }
    const stored = /^\/storage\/([^/]+)$/.exec(path);
    if (stored && req.method === 'PUT') {
      name('PUT /storage/:key');
      return storePut(this.store.state, decodeURIComponent(stored[1]), raw);
    }
    if (!path.startsWith('/api/v1/')) throw new HttpError(404, { message: `No route for ${req.method} ${path}.` });
    const apiPath = path.slice('/api/v1'.length);
    const body = parseBody(req, raw);
    if (apiPath === '/auth/device/code' && req.method === 'POST') {
      name('POST /auth/device/code');
      const clientName = body && typeof body.client_name === 'string' ? body.client_name : 'device';
      return this.store.createDeviceCode(clientName, { interval: this.options.deviceInterval, expiresIn: this.options.deviceExpires, origin: this.origin });
    }
    if (apiPath === '/auth/device/token' && req.method === 'POST') {
      name('POST /auth/device/token');
      if (!body || typeof body.device_code !== 'string' || !body.device_code) {
        throw new HttpError(422, { message: 'The device code field is required.', errors: { device_code: ['The device code field is required.'] } });
      }
      return this.store.pollDeviceCode(body.device_code);
    }
    const match = this.router.match(req.method, apiPath);
    if (!match) {
      name(`${req.method} (not implemented)`);
      // Authentication first, as the hosted service checks it before routing.
      this.authenticate(req);
      throw new HttpError(501, { message: `The local service does not implement ${req.method} /api/v1${apiPath}.`, route: `${req.method} /api/v1${apiPath}` });
    }
    name(`${req.method} ${match.route.template}`);
    const { user, token } = this.authenticate(req);
    if (req.method !== 'GET') this.store.version += 1;
    const socketId = req.headers['x-socket-id'] ? String(req.headers['x-socket-id']) : null;
    const ctx = {
      store: this.store, state: this.store.state, user, token, params: match.params, query: url.searchParams,
      body: body && typeof body === 'object' && !Buffer.isBuffer(body) ? body : {}, socketId, origin: this.origin,
      project: () => this.store.project(match.params.project, user.id),
      emit: (channel, event, data) => this.realtime.broadcast(channel, event, data, socketId),
      emitNotification: (userId, input) => {
        const n = this.store.notify(userId, input);
        if (n) this.realtime.broadcast(n.channel, n.event, n.data, null);
      },
    };
    return match.route.handler(ctx);
  }

  // POST /api/broadcasting/auth: signs a private or presence channel the user may join.
  broadcastingAuth(req, body) {
    const { user } = this.authenticate(req);
    const socketId = body && typeof body.socket_id === 'string' ? body.socket_id : '';
    const channel = body && typeof body.channel_name === 'string' ? body.channel_name : '';
    if (!socketId || !channel) throw new HttpError(422, { message: 'The socket id and channel name fields are required.' });
    let allowed = false;
    let m;
    if ((m = /^private-users\.(.+)$/.exec(channel))) allowed = m[1] === user.id;
    else if ((m = /^presence-projects\.([^.]+)(\.tasks\.(.+))?$/.exec(channel))) {
      const p = this.store.state.projects.find((x) => x.id === m[1] && !x.deleted);
      allowed = !!p && p.members.some((x) => x.userId === user.id);
      if (allowed && m[3]) {
        const t = this.store.state.tasks.get(m[3]);
        allowed = !!t && t.projectId === p.id;
      }
    }
    if (!allowed) throw new HttpError(403, { message: 'This action is unauthorized.' });
    return this.realtime.authReply(socketId, channel, user);
  }

  close() {
    this.realtime.close();
    this.server.close();
    if (this.log) this.log.end();
  }
}

async function main() {
  let options;
  try {
    options = parseArgs(process.argv.slice(2));
  } catch (e) {
    console.error(`vuro-local-service: ${e.message}`);
    process.exit(2);
  }
  const service = new Service(options);
  let origin;
  try {
    origin = await service.listen();
  } catch (e) {
    console.error(`vuro-local-service: cannot listen on ${options.host}:${options.port}: ${e.message}`);
    process.exit(1);
  }
  process.stdout.write(`VURO_API_URL=${origin}\n`);
  const stop = () => {
    service.close();
    process.exit(0);
  };
  process.on('SIGTERM', stop);
  process.on('SIGINT', stop);
}

if (require.main === module) main();

module.exports = { Service, parseArgs };
