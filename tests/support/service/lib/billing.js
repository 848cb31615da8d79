'use strict';
// The account's billing and profile picture.
//
// Billing: one plan whose monthly price is a base for the user plus a price per further person in
// the projects the user owns (agents are free); a wallet with its entries, newest first; and a
// checkout that pays from the wallet when it covers a month (status "paid", the subscription
// extended by a month and the charge entered) and otherwise makes a payment waiting in the
// browser (status "created" with its `pay_url` under this service's origin). Amounts are in
// hundredths of a rouble.
//
// Profile picture: POST /settings/avatar with the id of an upload the user sent (see
// attachments.js) sets the user's `avatar_url` to that upload's bytes; DELETE clears it.

const { Check, invalid } = require('./http');
const { nowIso } = require('./store');

const BASE = 90000;
const MEMBER = 30000;
const MONTH_MS = 30 * 86400 * 1000;

function billingOf(state) {
  if (!state.billing) state.billing = { balance: 0, entries: [], subscription: null, payments: new Map() };
  return state.billing;
}

// The user and every other person (not an agent) in the projects the user owns.
function seatsOf(ctx) {
  const people = new Set([ctx.user.id]);
  for (const p of ctx.state.projects) {
    if (p.deleted || !p.members.some((m) => m.userId === ctx.user.id && m.role === 'owner')) continue;
    for (const m of p.members) {
      const u = ctx.state.users.get(m.userId);
      if (u && !u.is_agent) people.add(u.id);
    }
  }
  return people.size;
}

function priceOf(ctx) {
  const seats = seatsOf(ctx);
  return { seats, base: BASE, member: MEMBER, total: BASE + MEMBER * (seats - 1), currency: 'RUB' };
}

function summary(ctx, paymentId) {
  const b = billingOf(ctx.state);
  const price = priceOf(ctx);
  const s = b.subscription;
  return {
    price,
    can_pay: true,
    can_pay_from_wallet: b.balance >= price.total,
    subscription: s ? { paid_until: s.paid_until, seats: s.seats, active: Date.parse(s.paid_until) > Date.now() } : null,
    balance: b.balance,
    entries: b.entries,
    payment: paymentId ? b.payments.get(paymentId) || null : null,
  };
}

function billingRoutes(r, { uploadsOf }) {
  r.add('GET', '/settings/billing', (ctx) => summary(ctx, ctx.query.get('payment')));

  r.add('POST', '/settings/billing/checkout', (ctx) => {
    const b = billingOf(ctx.state);
    const price = priceOf(ctx);
    const payment = {
      id: ctx.state.newId(), status: 'created', price: price.total, amount: price.total, currency: price.currency,
      seats: price.seats, pay_url: null, paid_at: null, created_at: nowIso(),
    };
    if (b.balance >= price.total) {
      const from = b.subscription && Date.parse(b.subscription.paid_until) > Date.now() ? Date.parse(b.subscription.paid_until) : Date.now();
      const until = new Date(from + MONTH_MS).toISOString().replace(/\.\d{3}Z$/, 'Z');
      b.subscription = { paid_until: until, seats: price.seats };
      b.balance -= price.total;
      b.entries.unshift({
        id: ctx.state.newId(), kind: 'subscription_charge', amount: -price.total, balance_after: b.balance,
        covers_until: until, note: null, created_at: payment.created_at,
      });
      payment.status = 'paid';
      payment.paid_at = payment.created_at;
    } else {
      payment.pay_url = `${ctx.origin}/pay/${encodeURIComponent(payment.id)}`;
    }
    b.payments.set(payment.id, payment);
    return payment;
  });

  r.add('POST', '/settings/avatar', (ctx) => {
    const check = new Check(ctx.body);
    const uploadId = check.string('avatar', { required: true });
    check.done();
    const upload = [...uploadsOf(ctx.state).values()].find((u) => u.id === uploadId && u.userId === ctx.user.id);
    if (!upload || !upload.bytes) throw invalid({ avatar: ['The upload has not been sent.'] });
    if (upload.kind !== 'image') throw invalid({ avatar: ['The avatar must be an image.'] });
    uploadsOf(ctx.state).delete(upload.key);
    ctx.user.avatar_url = `${ctx.origin}/storage/avatars/${encodeURIComponent(upload.id)}`;
    ctx.state.avatars = ctx.state.avatars || new Map();
    ctx.state.avatars.set(upload.id, upload.bytes);
    return { avatar_url: ctx.user.avatar_url };
  });

  r.add('DELETE', '/settings/avatar', (ctx) => {
    ctx.user.avatar_url = null;
    return { avatar_url: null };
  });
}

// The control API's way in: a top-up of the wallet (tests and demos).
function topUp(state, amount, note) {
  const b = billingOf(state);
  b.balance += amount;
  b.entries.unshift({ id: state.newId(), kind: 'top_up', amount, balance_after: b.balance, covers_until: null, note: note || null, created_at: nowIso() });
}

module.exports = { billingRoutes, topUp };
