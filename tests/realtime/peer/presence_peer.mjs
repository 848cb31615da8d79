// The reference Pusher client: joins a presence channel of the local test server, sends one
// client event and waits for one from the other member. Prints one JSON line per step on
// standard output and exits 0 when the exchange is complete.
//
//   node presence_peer.mjs <port> <key> <secret> <channel> <user id>
import crypto from 'node:crypto';
import Pusher from 'pusher-js';

const [port, key, secret, channelName, userId] = process.argv.slice(2);
const say = (value) => process.stdout.write(JSON.stringify(value) + '\n');

const giveUp = setTimeout(() => {
  say({ type: 'timeout' });
  process.exit(1);
}, 20000);

const pusher = new Pusher(key, {
  cluster: 'local',
  wsHost: '127.0.0.1',
  wsPort: Number(port),
  forceTLS: false,
  enabledTransports: ['ws'],
  disableStats: true,
  channelAuthorization: {
    customHandler: ({ socketId, channelName: name }, callback) => {
      const channelData = JSON.stringify({ user_id: userId, user_info: { name: 'Node' } });
      const signature = crypto
        .createHmac('sha256', secret)
        .update(`${socketId}:${name}:${channelData}`)
        .digest('hex');
      callback(null, { auth: `${key}:${signature}`, channel_data: channelData });
    },
  },
});

pusher.connection.bind('error', (error) => say({ type: 'error', error: String(error?.error?.data?.message ?? error) }));

const channel = pusher.subscribe(channelName);
channel.bind('pusher:subscription_error', (status) => {
  say({ type: 'subscription_error', status });
  process.exit(1);
});
channel.bind('pusher:subscription_succeeded', (members) => {
  const ids = [];
  members.each((member) => ids.push(member.id));
  say({ type: 'subscribed', me: members.me.id, members: ids.sort() });
  channel.trigger('client-hello', { text: 'from node' });
  say({ type: 'sent' });
});
channel.bind('pusher:member_added', (member) => say({ type: 'member_added', id: member.id }));
channel.bind('client-wave', (data, metadata) => {
  say({ type: 'client-wave', data, user_id: metadata?.user_id ?? null });
  clearTimeout(giveUp);
  pusher.disconnect();
  setTimeout(() => process.exit(0), 100);
});
