'use strict';
// The realtime endpoint: the Pusher protocol, version 7, on /app/<key> of the same port.
// Private and presence channels need the signature that POST /api/broadcasting/auth hands out;
// presence channels keep their members; client events go to the channel's other subscribers;
// the service's own events go to every subscriber except the socket that caused them.

const crypto = require('crypto');
const { WebSocketServer } = require('ws');

class Realtime {
  constructor({ key, secret }) {
    this.key = key;
    this.secret = secret;
    this.wss = new WebSocketServer({ noServer: true });
    this.sockets = new Map(); // socket id -> { ws, channels: Set, presence: Map channel -> user id }
    this.channels = new Map(); // channel -> Set of socket ids
    this.presence = new Map(); // channel -> Map user id -> { info, count }
    this.sent = []; // the service's own events, newest last (bounded)
    this.clientEvents = []; // client events relayed (bounded)
    this.nextSocket = 1;
  }

  // Takes over an HTTP upgrade when its path is this endpoint; returns false otherwise.
  handleUpgrade(req, socket, head) {
    const path = new URL(req.url, 'http://x').pathname;
    if (path !== `/app/${this.key}`) return false;
    this.wss.handleUpgrade(req, socket, head, (ws) => this.accept(ws));
    return true;
  }

  accept(ws) {
    const n = this.nextSocket++;
    const socketId = `${100000 + n}.${crypto.randomInt(1000000, 9999999)}`;
    const client = { id: socketId, ws, channels: new Set(), presence: new Map() };
    this.sockets.set(socketId, client);
    ws.on('message', (raw, isBinary) => {
      if (!isBinary) this.onFrame(client, raw.toString('utf8'));
    });
    ws.on('close', () => this.leaveAll(client));
    ws.on('error', () => {});
    this.send(client, { event: 'pusher:connection_established', data: JSON.stringify({ socket_id: socketId, activity_timeout: 120 }) });
  }

  send(client, frame) {
    if (client.ws.readyState === client.ws.OPEN) client.ws.send(JSON.stringify(frame));
  }

  signature(socketId, channel, channelData) {
    const text = channelData === undefined ? `${socketId}:${channel}` : `${socketId}:${channel}:${channelData}`;
    return `${this.key}:${crypto.createHmac('sha256', this.secret).update(text).digest('hex')}`;
  }

  // What the broadcasting auth endpoint answers for a channel the user may join.
  authReply(socketId, channel, user) {
    if (channel.startsWith('presence-')) {
      const channelData = JSON.stringify({ user_id: user.id, user_info: { id: user.id, name: user.display_name, email: user.email, is_agent: user.is_agent, color: user.color } });
      return { auth: this.signature(socketId, channel, channelData), channel_data: channelData };
    }
    return { auth: this.signature(socketId, channel) };
  }

  onFrame(client, text) {
    let frame;
    try {
      frame = JSON.parse(text);
    } catch {
      return;
    }
    if (!frame || typeof frame !== 'object') return;
    let data = frame.data;
    if (typeof data === 'string') {
      try {
        data = JSON.parse(data);
      } catch {
        /* client events may carry plain text */
      }
    }
    const event = typeof frame.event === 'string' ? frame.event : '';
    if (event === 'pusher:ping') return this.send(client, { event: 'pusher:pong', data: '{}' });
    if (event === 'pusher:subscribe') return this.subscribe(client, data || {});
    if (event === 'pusher:unsubscribe') return this.unsubscribe(client, data && data.channel);
    if (event.startsWith('client-')) return this.relay(client, frame.channel, event, frame.data);
  }

  subscribe(client, data) {
    const channel = typeof data.channel === 'string' ? data.channel : '';
    if (!channel) return this.error(client, 'Missing channel', 4009);
    const isPresence = channel.startsWith('presence-');
    if (isPresence || channel.startsWith('private-')) {
      const channelData = isPresence ? data.channel_data : undefined;
      if (typeof data.auth !== 'string' || data.auth !== this.signature(client.id, channel, channelData)) {
        return this.send(client, { event: 'pusher:error', data: { code: 4009, message: `Invalid signature for ${channel}` } });
      }
    }
    if (client.channels.has(channel)) return;
    client.channels.add(channel);
    if (!this.channels.has(channel)) this.channels.set(channel, new Set());
    this.channels.get(channel).add(client.id);
    if (!isPresence) {
      return this.send(client, { event: 'pusher_internal:subscription_succeeded', channel, data: '{}' });
    }
    let member;
    try {
      member = JSON.parse(data.channel_data);
    } catch {
      member = { user_id: client.id };
    }
    const userId = String(member.user_id);
    client.presence.set(channel, userId);
    if (!this.presence.has(channel)) this.presence.set(channel, new Map());
    const members = this.presence.get(channel);
    const known = members.get(userId);
    if (known) known.count += 1;
    else members.set(userId, { info: member.user_info === undefined ? null : member.user_info, count: 1 });
    const hash = {};
    for (const [id, m] of members) hash[id] = m.info;
    this.send(client, {
      event: 'pusher_internal:subscription_succeeded', channel,
      data: JSON.stringify({ presence: { ids: Object.keys(hash), hash, count: Object.keys(hash).length } }),
    });
    if (!known) {
      this.toChannel(channel, { event: 'pusher_internal:member_added', channel, data: JSON.stringify({ user_id: userId, user_info: members.get(userId).info }) }, client.id);
    }
  }

  unsubscribe(client, channel) {
    if (typeof channel !== 'string' || !client.channels.has(channel)) return;
    client.channels.delete(channel);
    const set = this.channels.get(channel);
    if (set) {
      set.delete(client.id);
      if (!set.size) this.channels.delete(channel);
    }
    const userId = client.presence.get(channel);
    if (userId === undefined) return;
    client.presence.delete(channel);
    const members = this.presence.get(channel);
    const m = members && members.get(userId);
    if (!m) return;
    m.count -= 1;
    if (m.count > 0) return;
    members.delete(userId);
    if (!members.size) this.presence.delete(channel);
    this.toChannel(channel, { event: 'pusher_internal:member_removed', channel, data: JSON.stringify({ user_id: userId }) }, client.id);
  }

  leaveAll(client) {
    for (const channel of [...client.channels]) this.unsubscribe(client, channel);
    this.sockets.delete(client.id);
  }

  relay(client, channel, event, data) {
    if (typeof channel !== 'string' || !client.channels.has(channel)) return;
    if (!channel.startsWith('private-') && !channel.startsWith('presence-')) {
      return this.error(client, 'Client events need a private or presence channel', 4301);
    }
    const frame = { event, channel, data };
    const userId = client.presence.get(channel);
    if (userId !== undefined) frame.user_id = userId;
    this.clientEvents.push({ socket_id: client.id, channel, event });
    if (this.clientEvents.length > 1000) this.clientEvents.shift();
    this.toChannel(channel, frame, client.id);
  }

  error(client, message, code) {
    this.send(client, { event: 'pusher:error', data: { code, message } });
  }

  toChannel(channel, frame, exceptSocketId) {
    const set = this.channels.get(channel);
    if (!set) return 0;
    let n = 0;
    for (const id of set) {
      if (id === exceptSocketId) continue;
      const c = this.sockets.get(id);
      if (c) {
        this.send(c, frame);
        n += 1;
      }
    }
    return n;
  }

  // An event of the service: data goes as a JSON string, as the hosted service sends it.
  broadcast(channel, event, data, exceptSocketId) {
    const delivered = this.toChannel(channel, { event, channel, data: JSON.stringify(data) }, exceptSocketId || null);
    this.sent.push({ channel, event, except: exceptSocketId || null, delivered });
    if (this.sent.length > 1000) this.sent.shift();
    return delivered;
  }

  dropAll() {
    const n = this.sockets.size;
    for (const c of [...this.sockets.values()]) c.ws.terminate();
    return n;
  }

  snapshot() {
    const connections = [...this.sockets.values()].map((c) => ({ socket_id: c.id, channels: [...c.channels].sort() }));
    const presence = {};
    for (const [ch, members] of this.presence) presence[ch] = [...members.keys()].sort();
    return { connections, presence, sent: this.sent.slice(-200), client_events: this.clientEvents.slice(-200) };
  }

  close() {
    this.dropAll();
    this.wss.close();
  }
}

module.exports = { Realtime };
