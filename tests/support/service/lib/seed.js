'use strict';
// Seed data: the same seed number, sizes and day always give the same people, projects,
// columns, tasks, comments, activity, attachments and notifications, byte for byte.

const { rankAt } = require('./rank');
const files = require('./files');

// mulberry32: small, fast and good enough for test data.
function makeRandom(seed) {
  let a = seed >>> 0;
  const next = () => {
    a = (a + 0x6d2b79f5) >>> 0;
    let t = a;
    t = Math.imul(t ^ (t >>> 15), t | 1);
    t ^= t + Math.imul(t ^ (t >>> 7), t | 61);
    return ((t ^ (t >>> 14)) >>> 0) / 4294967296;
  };
  return {
    next,
    int: (lo, hi) => lo + Math.floor(next() * (hi - lo + 1)),
    pick: (list) => list[Math.floor(next() * list.length)],
    chance: (p) => next() < p,
    uuid: () => {
      const hex = [];
      for (let i = 0; i < 32; i++) hex.push(Math.floor(next() * 16).toString(16));
      hex[12] = '4';
      hex[16] = '89ab'[Math.floor(next() * 4)];
      const s = hex.join('');
      return `${s.slice(0, 8)}-${s.slice(8, 12)}-${s.slice(12, 16)}-${s.slice(16, 20)}-${s.slice(20)}`;
    },
  };
}

const PEOPLE = [
  ['Dana Avery', 'dana', '#6e56cf'],
  ['Marek Novak', 'marek', '#e5484d'],
  ['Aiko Tanaka', 'aiko', '#12a594'],
  ['Lucas Moreau', 'lucas', '#f76b15'],
  ['Priya Raman', 'priya', '#3e63dd'],
  ['Olu Adebayo', 'olu', '#8e4ec6'],
  ['Sofia Lindqvist', 'sofia', '#d6409f'],
];
const AGENTS = [
  ['Scout', 'scout', '#0090ff'],
  ['Builder', 'builder', '#30a46c'],
];
const PROJECTS = [
  ['atlas', 'Atlas', 'The desktop client and its release train', '#6e56cf'],
  ['borealis', 'Borealis', 'Marketing site and documentation', '#12a594'],
  ['cobalt', 'Cobalt', 'Billing, accounts and the public API', '#f76b15'],
];
const COLUMNS = [
  ['Backlog', '#8b8d98', false],
  ['To do', '#3e63dd', false],
  ['In progress', '#f76b15', false],
  ['Review', '#8e4ec6', false],
  ['Done', '#30a46c', true],
];
const TASK_TYPES = [
  ['Bug', '#e5484d', '#ffffff'],
  ['Feature', '#3e63dd', '#ffffff'],
  ['Chore', '#8b8d98', '#ffffff'],
  ['Design', '#d6409f', '#ffffff'],
];
const ROLES = [
  ['Owner', 'owner', '#e5484d', 'crown'],
  ['Admin', 'admin', '#f76b15', 'shield'],
  ['Member', 'member', '#3e63dd', 'user'],
  ['Viewer', 'viewer', '#8b8d98', 'eye'],
];
const VERBS = ['Fix', 'Add', 'Rework', 'Document', 'Measure', 'Polish', 'Remove', 'Test', 'Review', 'Speed up'];
const THINGS = ['the board header', 'card drag on touchpads', 'the sign-in page', 'column paging', 'the inbox bell',
  'task dates', 'attachment previews', 'the release notes', 'search in tasks', 'the priority dial',
  'keyboard shortcuts', 'dark theme colours', 'the history feed', 'invite e-mails', 'the billing page',
  'agent run logs', 'the settings sidebar', 'empty states', 'the table view', 'webhook retries'];
const DETAILS = ['on small windows', 'after a reconnect', 'for agents', 'in Russian', 'with long titles',
  'for archived projects', 'on Wayland', 'when offline', 'under load', ''];
const SENTENCES = [
  'The current behaviour surprises people who come from other tools.',
  'We agreed to keep the change small and ship it behind no flag.',
  'Measure before and after; the numbers go into the pull request.',
  'Screenshots of both themes are attached.',
  'This blocks the next release only if it regresses the board.',
  'Ask design before changing any colour.',
  'Keep the old endpoint until every client has moved.',
  'The fix needs a test that fails without it.',
];

function text(t, marks) {
  return marks ? { type: 'text', marks: marks.map((m) => ({ type: m })), text: t } : { type: 'text', text: t };
}
function paragraph(...content) {
  return { type: 'paragraph', content };
}

// A description with a heading, marked text, a list and sometimes code: the rich text the
// editor and the card excerpt must cope with.
function description(rnd, title) {
  const first = rnd.pick(SENTENCES);
  const second = rnd.pick(SENTENCES);
  const items = [rnd.pick(SENTENCES), rnd.pick(SENTENCES)];
  const content = [
    { type: 'heading', attrs: { level: 2 }, content: [text('Context')] },
    paragraph(text(`${title}. `), text(first, ['bold']), text(' '), text(second, ['italic'])),
    {
      type: 'bulletList',
      content: items.map((item) => ({ type: 'listItem', content: [paragraph(text(item))] })),
    },
  ];
  let plain = `Context\n${title}. ${first} ${second}\n- ${items[0]}\n- ${items[1]}`;
  if (rnd.chance(0.25)) {
    content.push({ type: 'codeBlock', attrs: { language: 'sh' }, content: [text('make test')] });
    plain += '\nmake test';
  }
  return { body: plain, body_doc: { type: 'doc', content }, excerpt: `${title}. ${first}`.slice(0, 140) };
}

function isoDay(base, offsetDays) {
  const d = new Date(base.getTime() + offsetDays * 86400000);
  return d.toISOString().slice(0, 10);
}
function isoTime(base, offsetSeconds) {
  return new Date(base.getTime() + offsetSeconds * 1000).toISOString().replace(/\.\d{3}Z$/, 'Z');
}

// options: { seed, tasks, notifications, today (YYYY-MM-DD) }
function build(options) {
  const rnd = makeRandom(options.seed);
  const today = new Date(`${options.today}T09:00:00Z`);
  const state = {
    seed: options.seed,
    today: options.today,
    users: new Map(),
    meId: null,
    tokens: new Map(),
    nextTokenId: 1,
    deviceCodes: new Map(),
    projects: [],
    tasks: new Map(),
    activity: [],
    notifications: new Map(),
    attachments: new Map(),
    uploads: new Map(),
    account: { locale: null, theme: 'system' },
    notificationSettings: {
      channels: { desktop: true, mobile: false, email: true },
      events: ['assigned', 'mentioned', 'commented', 'task_completed'],
    },
    counter: 0,
  };
  const newId = () => rnd.uuid();
  state.newId = newId;

  const humans = PEOPLE.map(([name, username, color], i) => ({
    id: newId(), email: `${username}@example.test`, display_name: name, username,
    avatar_url: null, is_agent: false, color, last_seen_at: isoTime(today, -3600 * (i + 1)),
    bio: i === 0 ? 'Keeps the board tidy.' : null,
  }));
  const agents = AGENTS.map(([name, username, color]) => ({
    id: newId(), email: `${username}@agents.example.test`, display_name: name, username,
    avatar_url: null, is_agent: true, color, last_seen_at: null, bio: null,
  }));
  for (const u of [...humans, ...agents]) state.users.set(u.id, u);
  state.meId = humans[0].id;

  const taskCounts = [options.tasks, 40, 40];
  PROJECTS.forEach(([slug, name, desc, color], p) => {
    const project = {
      id: newId(), slug, name, description: desc, color, avatar_url: null, background_url: null,
      public_link: p === 1, disable_tests: false, agent_instructions: p === 0 ? 'Run make test before every pull request.' : null,
      show_task_descriptions: p !== 2, has_automations: false, pull_requests_synced: p === 0,
      created_at: isoTime(today, -86400 * (200 - p * 30)), updated_at: isoTime(today, -86400 * p),
      deleted: false, members: [], roles: [], taskTypes: [], columns: [], agentIds: agents.map((a) => a.id),
    };
    project.roles = ROLES.map(([rname, key, rcolor, icon], r) => ({ id: p * 10 + r + 1, name: rname, color: rcolor, icon, system_key: key }));
    // The signed-in user owns the first project and is an admin or member elsewhere.
    const people = [...humans, ...agents];
    people.forEach((u, i) => {
      if (p > 0 && i === people.length - 1) return;
      let role = i === 0 ? ['owner', 'admin', 'member'][p] : ['admin', 'member', 'member', 'viewer', 'member', 'member'][i % 6];
      if (u.is_agent) role = 'member';
      if (p > 0 && i === 1) role = 'owner';
      project.members.push({ membershipId: newId(), userId: u.id, role, joined_at: isoTime(today, -86400 * (150 - i)) });
    });
    project.taskTypes = TASK_TYPES.map(([tname, tcolor, tt]) => ({ id: newId(), name: tname, description: null, color: tcolor, text_color: tt }));
    project.columns = COLUMNS.map(([cname, ccolor, done], c) => ({
      id: newId(), name: cname, rank: rankAt(c + 1), description: c === 0 ? 'Ideas and requests not planned yet' : null,
      color: ccolor, is_done: done, taskIds: [], taskMove: null,
    }));
    state.projects.push(project);

    const memberIds = project.members.map((m) => m.userId);
    const perColumn = project.columns.map(() => 0);
    for (let t = 0; t < taskCounts[p]; t++) {
      const column = project.columns[Math.min(project.columns.length - 1, Math.floor(rnd.next() * rnd.next() * 2.2 * project.columns.length) % project.columns.length)];
      const ci = project.columns.indexOf(column);
      perColumn[ci] += 1;
      const title = `${rnd.pick(VERBS)} ${rnd.pick(THINGS)} ${rnd.pick(DETAILS)}`.trim();
      const doc = description(rnd, title);
      const created = isoTime(today, -86400 * rnd.int(1, 90) - rnd.int(0, 86399));
      const hasDates = rnd.chance(0.4);
      const start = rnd.int(-10, 10);
      const task = {
        id: newId(), projectId: project.id, title, ...doc, column_id: column.id, parent_id: null,
        rank: rankAt(perColumn[ci]), priority: rnd.int(0, 10),
        start_date: hasDates ? isoDay(today, start) : null,
        end_date: hasDates ? isoDay(today, start + rnd.int(0, 7)) : null,
        start_time: null, end_time: hasDates && rnd.chance(0.3) ? '17:00' : null,
        assigneeIds: [], attributeIds: [], creatorId: rnd.pick(memberIds),
        comments: [], attachmentIds: [], pullRequests: [], dependencyIds: [],
        cover_url: null, created_at: created, updated_at: created, deleted: false,
      };
      const assignees = rnd.int(0, 2);
      for (let a = 0; a < assignees; a++) {
        const id = rnd.chance(0.35) ? state.meId : rnd.pick(memberIds);
        if (!task.assigneeIds.includes(id)) task.assigneeIds.push(id);
      }
      if (rnd.chance(0.6)) task.attributeIds.push(rnd.pick(project.taskTypes).id);
      column.taskIds.push(task.id);
      state.tasks.set(task.id, task);
      const comments = rnd.chance(0.3) ? rnd.int(1, 3) : 0;
      for (let k = 0; k < comments; k++) {
        const body = rnd.pick(SENTENCES);
        const at = isoTime(new Date(created), 3600 * (k + 1));
        task.comments.push({
          id: newId(), task_id: task.id, parent_id: null, body, body_doc: { type: 'doc', content: [paragraph(text(body))] },
          authorId: rnd.pick(memberIds), created_at: at, updated_at: at, edited_at: null, reactions: [],
        });
      }
      state.activity.push({
        id: newId(), batch_id: newId(), verb: 'task_created', field: null, old_value: null, new_value: null,
        subject_type: 'task', subject_id: task.id, subject_label: title, projectId: project.id,
        actorId: task.creatorId, created_at: created, is_revertible: false, reverts_event_id: null, reverted_by: null,
      });
    }
    // A parent with two children and one waits-for relation on every board that has tasks.
    const ids = project.columns.flatMap((c) => c.taskIds);
    if (ids.length >= 4) {
      state.tasks.get(ids[1]).parent_id = ids[0];
      state.tasks.get(ids[2]).parent_id = ids[0];
      state.tasks.get(ids[3]).dependencyIds.push({ id: newId(), waitsFor: ids[0] });
      const linked = state.tasks.get(ids[0]);
      linked.pullRequests.push({
        id: newId(), task_id: linked.id, provider: 'github', repository: `example/${slug}`, number: 42 + p,
        label: `#${42 + p}`, title: `Land ${linked.title}`, description: null,
        url: `https://git.example.test/${slug}/pull/${42 + p}`, head_branch: `task-${p}-board`, base_branch: 'main',
        state: 'open', is_synced: true, created_at: linked.created_at, updated_at: linked.updated_at,
      });
    }
    // A picture and a PDF on the first task of the board.
    if (ids.length) {
      const first = state.tasks.get(ids[0]);
      for (const [name, mime, bytes] of [['screen.png', 'image/png', files.png(rnd.int(0, 255))], ['spec.pdf', 'application/pdf', files.pdf(first.title)]]) {
        const att = {
          id: newId(), task_id: first.id, name, mime_type: mime, size: bytes.length, bytes,
          uploaderId: state.meId, created_at: first.created_at,
        };
        state.attachments.set(att.id, att);
        first.attachmentIds.push(att.id);
      }
    }
  });
  state.activity.sort((a, b) => (a.created_at < b.created_at ? 1 : a.created_at > b.created_at ? -1 : 0));

  // Notifications of the signed-in user, newest first; the first few are unread.
  const list = [];
  const kinds = ['assigned', 'mentioned', 'commented', 'task_completed', 'agent_finished'];
  const allTasks = [...state.tasks.values()];
  for (let n = 0; n < options.notifications; n++) {
    const task = allTasks[n % allTasks.length];
    const project = state.projects.find((pr) => pr.id === task.projectId);
    const actor = state.users.get(rnd.pick(project.members).userId);
    list.push(notification(state, {
      id: newId(), type: rnd.pick(kinds), actor, project, task,
      created_at: isoTime(today, -600 * (n + 1)), read_at: n < 5 ? null : isoTime(today, -300 * (n + 1)),
    }));
  }
  state.notifications.set(state.meId, list);
  return state;
}

function notification(state, { id, type, actor, project, task, created_at, read_at }) {
  return {
    id, type, created_at, read_at,
    actor: actor ? { id: actor.id, email: actor.email, display_name: actor.display_name, username: actor.username, avatar_url: actor.avatar_url, is_agent: actor.is_agent, color: actor.color } : null,
    project: { id: project.id, slug: project.slug, name: project.name },
    task: { id: task.id, title: task.title },
    source: type === 'mentioned' ? 'description' : undefined,
    status: type === 'agent_finished' ? 'succeeded' : undefined,
  };
}

module.exports = { build, makeRandom, notification };
