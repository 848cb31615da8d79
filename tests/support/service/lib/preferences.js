'use strict';
// The signed-in user's own preferences for one project: which of the project's events notify
// them, and whether its task cards show the first lines of the description.
//
// GET /p/{project}/preferences answers the whole record:
//   { events, default_events, customized, event_options, show_task_descriptions }
// where `default_events` is the user's general choice (PATCH /settings/notifications) and
// `events` the project's own choice when it has one (`customized`), else the general choice.
//
// PATCH takes `notification_events` (a list of offered event names: the project's own choice,
// `[]` meaning none; null: drop the own choice and follow the general one again) and
// `show_task_descriptions` (a boolean), each optional, and answers the whole record as GET does.
// Only members have preferences (a visitor through a public link gets 403).
//
// The project record (GET /projects, GET /p/{project}) carries `show_task_descriptions` too: the
// flag a PATCH sets is written there as well, so that a project opened again shows it.

const views = require('./views');
const { Check, forbidden } = require('./http');

// The events a project offers, in the service's order.
const PROJECT_EVENTS = ['assigned', 'mentioned', 'commented', 'task_started', 'task_overdue', 'task_completed', 'agent_finished', 'automation'];

// The user's stored choice for the project: `events` null while it follows the general one.
function preferencesOf(state, p, userId) {
  if (!state.projectPreferences) state.projectPreferences = new Map();
  const key = `${p.id}:${userId}`;
  if (!state.projectPreferences.has(key)) state.projectPreferences.set(key, { events: null, show_task_descriptions: !!p.show_task_descriptions });
  return state.projectPreferences.get(key);
}

function member(ctx) {
  const p = ctx.project();
  if (!views.memberOf(p, ctx.user.id)) throw forbidden();
  return p;
}

function record(ctx, p) {
  const own = preferencesOf(ctx.state, p, ctx.user.id);
  const general = [...ctx.state.notificationSettings.events];
  return {
    events: own.events ? [...own.events] : general,
    default_events: general,
    customized: own.events !== null,
    event_options: [...PROJECT_EVENTS],
    show_task_descriptions: own.show_task_descriptions,
  };
}

function preferenceRoutes(r) {
  r.add('GET', '/p/:project/preferences', (ctx) => record(ctx, member(ctx)));

  r.add('PATCH', '/p/:project/preferences', (ctx) => {
    const p = member(ctx);
    const check = new Check(ctx.body);
    const reset = check.has('notification_events') && ctx.body.notification_events === null;
    const events = check.strings('notification_events');
    if (events) for (const e of events) if (!PROJECT_EVENTS.includes(e)) check.fail('notification_events', `The selected event ${e} is invalid.`);
    const show = check.boolean('show_task_descriptions');
    check.done();
    const own = preferencesOf(ctx.state, p, ctx.user.id);
    if (reset) own.events = null;
    else if (events) own.events = [...new Set(events)];
    if (show !== undefined) {
      own.show_task_descriptions = show;
      p.show_task_descriptions = show;
    }
    return record(ctx, p);
  });
}

module.exports = { preferenceRoutes };
