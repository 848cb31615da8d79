'use strict';
// The routes of the HTTP API under /api/v1. A handler gets the context of one request and
// returns the answer's body (status 200), or { status, body }; it throws HttpError for the
// service's error answers. Changes that others must see are sent through ctx.emit, which leaves
// out the socket named by the request's X-Socket-ID.

const views = require('./views');
const { attachmentRoutes, uploadsOf } = require('./attachments');
const { billingRoutes } = require('./billing');
const { agentRoutes } = require('./agents');
const { aiConnectionRoutes } = require('./ai_connections');
const { applicationRoutes } = require('./applications');
const { repositoryRoutes } = require('./repository');
const { environmentRoutes } = require('./environment');
const { serverRoutes } = require('./servers');
const { preferenceRoutes } = require('./preferences');
const { Router, Check, HttpError, notFound, forbidden, invalid } = require('./http');
const { nowIso, excerptOf } = require('./store');

const PAGE_SIZE = 50;
const DASHBOARD_ITEMS = 100;
const projectChannel = (p) => `presence-projects.${p.id}`;
const taskChannel = (p, t) => `presence-projects.${p.id}.tasks.${t.id}`;
const conflict = (message) => new HttpError(409, { message });

// The shared description's stored history: base64 updates with increasing integer ids, under a
// generation that a reset raises.
function documentOf(t) {
  if (!t.document) t.document = { generation: 1, updates: [], nextId: 1 };
  return t.document;
}

// The description was replaced outside the shared document: its history starts again.
function resetDocument(ctx, p, t) {
  const d = documentOf(t);
  d.generation += 1;
  d.updates = [];
  ctx.emit(taskChannel(p, t), 'TaskDocumentReset', { generation: d.generation });
}

function plainText(node) {
  if (!node || typeof node !== 'object') return '';
  if (typeof node.text === 'string') return node.text;
  const parts = Array.isArray(node.content) ? node.content.map(plainText) : [];
  return parts.join(node.type === 'doc' ? '\n' : '');
}

function documentRoutes(r) {
  r.add('GET', '/p/:project/tasks/:task/document', (ctx) => {
    const t = ctx.store.task(ctx.project(), ctx.params.task);
    const d = documentOf(t);
    return { generation: d.generation, updates: d.updates.map((u) => ({ id: u.id, update: u.update })), body_doc: t.body_doc || { type: 'doc', content: [] } };
  });

  r.add('POST', '/p/:project/tasks/:task/document', (ctx) => {
    const p = ctx.project();
    ctx.store.requireAbility(p, ctx.user.id, 'tasks_description');
    const t = ctx.store.task(p, ctx.params.task);
    const d = documentOf(t);
    const check = new Check(ctx.body);
    const update = check.string('update', { required: true, max: 10000000 });
    const generation = check.integer('generation');
    const relay = check.boolean('relay');
    if (check.has('body_doc') && (ctx.body.body_doc === null || typeof ctx.body.body_doc !== 'object')) check.fail('body_doc', 'The body doc field must be a document.');
    check.done();
    if (generation !== undefined && generation !== null && generation !== d.generation) throw conflict('The document was reset.');
    d.updates.push({ id: d.nextId++, update });
    if (ctx.body.body_doc) {
      t.body_doc = ctx.body.body_doc;
      t.body = plainText(t.body_doc);
      t.excerpt = excerptOf(t.body);
      t.updated_at = nowIso();
    }
    if (relay) ctx.emit(taskChannel(p, t), 'TaskDocumentUpdated', { update, generation: d.generation });
    return { excerpt: t.excerpt };
  });

  r.add('POST', '/p/:project/tasks/:task/document/compact', (ctx) => {
    const p = ctx.project();
    ctx.store.requireAbility(p, ctx.user.id, 'tasks_description');
    const t = ctx.store.task(p, ctx.params.task);
    const d = documentOf(t);
    const check = new Check(ctx.body);
    const state = check.string('state', { required: true, max: 10000000 });
    const upTo = check.integer('up_to_id', { required: true, min: 0 });
    const generation = check.integer('generation');
    check.done();
    if (generation !== undefined && generation !== null && generation !== d.generation) throw conflict('The document was reset.');
    if (!d.updates.some((u) => u.id === upTo)) throw invalid({ up_to_id: ['The selected up to id is invalid.'] });
    // The whole state up to that id becomes one stored update, kept under that id.
    d.updates = [{ id: upTo, update: state }, ...d.updates.filter((u) => u.id > upTo)];
    return none;
  });
}
const none = { status: 204, body: null };

function taskEvent(ctx, p, event, t) {
  ctx.emit(projectChannel(p), event, { task: views.task(ctx.state, t) });
}

function tasksRoutes(r) {
  r.add('GET', '/p/:project/columns/:column/tasks', (ctx) => {
    const p = ctx.project();
    const c = ctx.store.column(p, ctx.params.column);
    const page = ctx.store.page(c, ctx.query.get('after_rank'), ctx.query.get('after_id'), PAGE_SIZE);
    return { tasks: page.tasks.map((t) => views.task(ctx.state, t)), has_more: page.has_more };
  });

  r.add('GET', '/p/:project/tasks', (ctx) => {
    const p = ctx.project();
    const q = ctx.query;
    const search = (q.get('search') || '').toLowerCase();
    const perPage = Math.min(Math.max(parseInt(q.get('per_page') || '50', 10) || 50, 1), 200);
    const page = Math.max(parseInt(q.get('page') || '1', 10) || 1, 1);
    const out = [];
    for (const c of p.columns) {
      for (const id of c.taskIds) {
        const t = ctx.state.tasks.get(id);
        if (search && !t.title.toLowerCase().includes(search) && t.id !== search) continue;
        if (q.get('parent_id') && t.parent_id !== q.get('parent_id')) continue;
        if (q.get('column_id') && t.column_id !== q.get('column_id')) continue;
        if (q.get('attribute_id') && !t.attributeIds.includes(q.get('attribute_id'))) continue;
        if (q.get('assignee_id') && !t.assigneeIds.includes(q.get('assignee_id'))) continue;
        out.push(t);
      }
    }
    return { tasks: out.slice((page - 1) * perPage, page * perPage).map((t) => views.task(ctx.state, t)) };
  });

  // The fields shared by creating and changing a task; returns the checked values present.
  function taskFields(ctx, p, check, { creating }) {
    const v = {};
    const title = check.string('title', { required: creating, max: 500 });
    if (title !== undefined) v.title = title;
    if (check.has('title') && !creating && (title === null || title === '')) check.fail('title', 'The title field is required.');
    const body = check.string('body', { nullable: true, max: 200000 });
    if (body !== undefined) v.body = body || '';
    if (check.has('body_doc')) {
      const doc = check.body.body_doc;
      if (doc === null || typeof doc !== 'object') check.fail('body_doc', 'The body doc field must be a document.');
      else v.body_doc = doc;
    }
    const assignees = check.strings('assignee_ids');
    if (assignees) {
      for (const id of assignees) if (!views.memberOf(p, id)) check.fail('assignee_ids', `The selected assignee ${id} is not a member of the project.`);
      v.assigneeIds = [...new Set(assignees)];
    }
    const attributes = check.strings('attribute_ids');
    if (attributes) {
      for (const id of attributes) if (!p.taskTypes.some((x) => x.id === id)) check.fail('attribute_ids', `The selected attribute ${id} is invalid.`);
      v.attributeIds = [...new Set(attributes)];
    }
    const parent = check.string('parent_id', { nullable: true });
    if (parent !== undefined) {
      if (parent !== null) {
        const pt = ctx.state.tasks.get(parent);
        if (!pt || pt.projectId !== p.id || pt.deleted) check.fail('parent_id', 'The selected parent id is invalid.');
      }
      v.parent_id = parent;
    }
    for (const f of ['start_date', 'end_date']) {
      const d = check.date(f);
      if (d !== undefined) v[f] = d;
    }
    for (const f of ['start_time', 'end_time']) {
      const d = check.time(f);
      if (d !== undefined) v[f] = d;
    }
    const priority = check.integer('priority', { min: 0, max: 10 });
    if (priority !== undefined) v.priority = priority;
    return v;
  }

  function applyFields(ctx, p, t, v) {
    const changes = [];
    let descriptionChanged = false;
    for (const [key, value] of Object.entries(v)) {
      const field = key === 'assigneeIds' ? 'assignees' : key === 'attributeIds' ? 'attributes' : key;
      const old = t[key];
      if (JSON.stringify(old) === JSON.stringify(value)) continue;
      if (key === 'parent_id') {
        if (value === t.id) throw invalid({ parent_id: ['A task cannot be its own parent.'] });
        if (old) ctx.store.unlink(t.id, old);
        if (value) ctx.store.link(t.id, value);
      }
      t[key] = value;
      if (key === 'body') t.excerpt = excerptOf(value);
      if (key === 'body' || key === 'body_doc') descriptionChanged = true;
      changes.push({ field, old_value: old === undefined ? null : old, new_value: value });
    }
    if (changes.length) t.updated_at = nowIso();
    if (descriptionChanged && t.document) resetDocument(ctx, p, t);
    return changes;
  }

  r.add('POST', '/p/:project/tasks', (ctx) => {
    const p = ctx.project();
    ctx.store.requireAbility(p, ctx.user.id, 'tasks_create');
    const check = new Check(ctx.body);
    const v = taskFields(ctx, p, check, { creating: true });
    const columnId = check.string('column_id');
    let column = p.columns[0];
    if (columnId !== undefined) {
      column = p.columns.find((c) => c.id === columnId);
      if (!column) check.fail('column_id', 'The selected column id is invalid.');
    }
    if (!column) check.fail('column_id', 'The project has no column to hold the task.');
    check.done();
    const now = nowIso();
    const body = v.body || '';
    const t = {
      id: ctx.state.newId(), projectId: p.id, title: v.title, body, body_doc: v.body_doc || null, excerpt: excerptOf(body),
      column_id: column.id, parent_id: null, rank: null, priority: v.priority === undefined ? 0 : v.priority,
      start_date: null, end_date: null, start_time: null, end_time: null,
      assigneeIds: [], attributeIds: [], creatorId: ctx.user.id, comments: [], attachmentIds: [],
      pullRequests: [], dependencyIds: [], cover_url: null, created_at: now, updated_at: now, deleted: false,
    };
    applyFields(ctx, p, t, v);
    ctx.state.tasks.set(t.id, t);
    ctx.store.place(column, t);
    ctx.store.record(p, ctx.user.id, 'task_created', t, { is_revertible: true });
    taskEvent(ctx, p, 'TaskCreated', t);
    for (const id of t.assigneeIds) if (id !== ctx.user.id) ctx.emitNotification(id, { type: 'assigned', actor: ctx.user, project: p, task: t });
    return { status: 201, body: { task: views.task(ctx.state, t, { full: true, origin: ctx.origin }) } };
  });

  r.add('GET', '/p/:project/tasks/:task', (ctx) => {
    const p = ctx.project();
    return { task: views.task(ctx.state, ctx.store.task(p, ctx.params.task), { full: true, origin: ctx.origin }) };
  });

  r.add('PATCH', '/p/:project/tasks/:task', (ctx) => {
    const p = ctx.project();
    const t = ctx.store.task(p, ctx.params.task);
    const check = new Check(ctx.body);
    const v = taskFields(ctx, p, check, { creating: false });
    check.done();
    const before = new Set(t.assigneeIds);
    const changes = applyFields(ctx, p, t, v);
    if (changes.length) {
      const batch = ctx.state.newId();
      for (const c of changes) ctx.store.record(p, ctx.user.id, 'task_updated', t, { batch_id: batch, ...c });
      taskEvent(ctx, p, 'TaskUpdated', t);
      for (const id of t.assigneeIds) if (!before.has(id) && id !== ctx.user.id) ctx.emitNotification(id, { type: 'assigned', actor: ctx.user, project: p, task: t });
    }
    return { task: views.task(ctx.state, t, { full: true, origin: ctx.origin }) };
  });

  r.add('POST', '/p/:project/tasks/:task/move', (ctx) => {
    const p = ctx.project();
    ctx.store.requireAbility(p, ctx.user.id, 'tasks_move');
    const t = ctx.store.task(p, ctx.params.task);
    const check = new Check(ctx.body);
    const columnId = check.string('column_id', { required: true });
    const beforeId = check.string('before_id', { nullable: true });
    const afterId = check.string('after_id', { nullable: true });
    check.string('batch_id', { nullable: true });
    const column = columnId ? p.columns.find((c) => c.id === columnId) : null;
    if (columnId && !column) check.fail('column_id', 'The selected column id is invalid.');
    for (const [field, id] of [['before_id', beforeId], ['after_id', afterId]]) {
      if (!id || !column) continue;
      if (id === t.id || !column.taskIds.includes(id)) check.fail(field, `The selected ${field.replace('_', ' ')} is not in the target column.`);
    }
    check.done();
    const from = t.column_id;
    ctx.store.removeFromColumn(t, p);
    t.column_id = column.id;
    ctx.store.place(column, t, { beforeId: afterId ? null : beforeId, afterId });
    t.updated_at = nowIso();
    const verb = from === column.id ? 'task_reordered' : 'task_moved';
    ctx.store.record(p, ctx.user.id, verb, t, { batch_id: ctx.body.batch_id || undefined, field: 'column_id', old_value: from, new_value: column.id });
    taskEvent(ctx, p, 'TaskUpdated', t);
    return { task: views.task(ctx.state, t, { full: true, origin: ctx.origin }) };
  });

  r.add('POST', '/p/:project/tasks/bulk', (ctx) => {
    const p = ctx.project();
    const check = new Check(ctx.body);
    const action = check.string('action', { required: true });
    const ids = check.strings('task_ids', { required: true });
    const batch = check.string('batch_id') || ctx.state.newId();
    const actions = ['move', 'assign', 'unassign', 'add_attribute', 'remove_attribute', 'delete'];
    if (action && !actions.includes(action)) check.fail('action', 'The selected action is invalid.');
    const columnId = check.string('column_id', { required: action === 'move' });
    const userId = check.string('user_id', { required: action === 'assign' || action === 'unassign' });
    const attributeId = check.string('attribute_id', { required: action === 'add_attribute' || action === 'remove_attribute' });
    check.done();
    const tasks = ids.map((id) => ctx.store.task(p, id));
    if (action === 'delete') ctx.store.requireAbility(p, ctx.user.id, 'tasks_delete');
    const column = columnId ? ctx.store.column(p, columnId) : null;
    if (userId && !views.memberOf(p, userId)) throw invalid({ user_id: ['The selected user is not a member of the project.'] });
    if (attributeId && !p.taskTypes.some((x) => x.id === attributeId)) throw invalid({ attribute_id: ['The selected attribute id is invalid.'] });
    const out = [];
    for (const t of tasks) {
      if (action === 'delete') {
        ctx.store.removeFromColumn(t, p);
        t.deleted = true;
        t.updated_at = nowIso();
        ctx.store.record(p, ctx.user.id, 'task_deleted', t, { batch_id: batch, payload: { column_id: t.column_id, rank: t.rank } });
        ctx.emit(projectChannel(p), 'TaskDeleted', { id: t.id });
        out.push(t);
        continue;
      }
      const v = {};
      if (action === 'move') {
        ctx.store.removeFromColumn(t, p);
        t.column_id = column.id;
        ctx.store.place(column, t);
      } else if (action === 'assign') v.assigneeIds = [...new Set([...t.assigneeIds, userId])];
      else if (action === 'unassign') v.assigneeIds = t.assigneeIds.filter((x) => x !== userId);
      else if (action === 'add_attribute') v.attributeIds = [...new Set([...t.attributeIds, attributeId])];
      else if (action === 'remove_attribute') v.attributeIds = t.attributeIds.filter((x) => x !== attributeId);
      for (const c of applyFields(ctx, p, t, v)) ctx.store.record(p, ctx.user.id, 'task_updated', t, { batch_id: batch, ...c });
      if (action === 'move') ctx.store.record(p, ctx.user.id, 'task_moved', t, { batch_id: batch });
      taskEvent(ctx, p, 'TaskUpdated', t);
      out.push(t);
    }
    return { tasks: out.map((t) => views.task(ctx.state, t)) };
  });

  r.add('POST', '/tasks/reschedule', (ctx) => {
    const check = new Check(ctx.body);
    const ids = check.strings('task_ids', { required: true });
    const date = check.date('date');
    if (!date) check.fail('date', 'The date field is required.');
    check.done();
    const out = [];
    for (const id of ids) {
      const t = ctx.state.tasks.get(id);
      if (!t || t.deleted) throw notFound('Task');
      const p = ctx.store.project(t.projectId, ctx.user.id);
      const old = t.end_date;
      t.end_date = date;
      if (t.start_date && t.start_date > date) t.start_date = date;
      t.updated_at = nowIso();
      ctx.store.record(p, ctx.user.id, 'task_updated', t, { field: 'end_date', old_value: old, new_value: date });
      taskEvent(ctx, p, 'TaskUpdated', t);
      out.push(t);
    }
    return { tasks: out.map((t) => views.task(ctx.state, t)) };
  });

  r.add('GET', '/p/:project/tasks/:task/relations', (ctx) => {
    const p = ctx.project();
    const t = ctx.store.task(p, ctx.params.task);
    const row = (x, extra = {}) => ({ id: x.id, title: x.title, column_id: x.column_id, end_date: x.end_date, ...extra });
    const waitsFor = t.dependencyIds.map((d) => ({ d, x: ctx.state.tasks.get(d.waitsFor) })).filter(({ x }) => x && !x.deleted).map(({ d, x }) => row(x, { dependency_id: d.id }));
    const blocks = [];
    for (const other of ctx.state.tasks.values()) {
      if (other.projectId !== p.id || other.deleted) continue;
      for (const d of other.dependencyIds) if (d.waitsFor === t.id) blocks.push(row(other, { dependency_id: d.id }));
    }
    const ancestors = [];
    for (let a = t.parent_id ? ctx.state.tasks.get(t.parent_id) : null; a && ancestors.length < 20; a = a.parent_id ? ctx.state.tasks.get(a.parent_id) : null) ancestors.unshift(row(a));
    const children = ctx.store.childrenOf(t.id).map((c) => row(c));
    // Tasks reached through a direct neighbour, each once, named with the neighbour it was first
    // reached through.
    const indirect = (direct, next) => {
      const seen = new Set([t.id, ...direct.map((x) => x.id)]);
      const out = [];
      for (const first of direct) {
        const queue = next(first.id);
        while (queue.length) {
          const x = queue.shift();
          if (seen.has(x.id)) continue;
          seen.add(x.id);
          out.push(row(x, { via: { id: first.id, title: first.title } }));
          queue.push(...next(x.id));
        }
      }
      return out;
    };
    const live = (x) => x && !x.deleted && x.projectId === p.id;
    const predecessors = (id) => ctx.state.tasks.get(id).dependencyIds.map((d) => ctx.state.tasks.get(d.waitsFor)).filter(live);
    const successors = (id) => [...ctx.state.tasks.values()].filter((x) => live(x) && x.dependencyIds.some((d) => d.waitsFor === id));
    return {
      waits_for: waitsFor, blocks,
      indirect_waits_for: indirect(waitsFor, predecessors), indirect_blocks: indirect(blocks, successors),
      ancestors, children,
    };
  });

  // A dependency is kept on its successor, as the task it waits for.
  r.add('POST', '/p/:project/dependencies', (ctx) => {
    const p = ctx.project();
    const check = new Check(ctx.body);
    const predecessorId = check.string('predecessor_id', { required: true });
    const successorId = check.string('successor_id', { required: true });
    check.done();
    const predecessor = ctx.store.task(p, predecessorId);
    const successor = ctx.store.task(p, successorId);
    if (predecessor.id === successor.id) throw invalid({ successor_id: ['A task cannot wait for itself.'] });
    if (successor.dependencyIds.some((d) => d.waitsFor === predecessor.id)) throw invalid({ predecessor_id: ['The tasks are already linked.'] });
    // Refuse a cycle: the predecessor must not already wait for the successor, directly or not.
    const stack = [predecessor.id];
    const seen = new Set();
    while (stack.length) {
      const id = stack.pop();
      if (id === successor.id) throw invalid({ predecessor_id: ['The link would make a cycle.'] });
      if (seen.has(id)) continue;
      seen.add(id);
      const x = ctx.state.tasks.get(id);
      if (x) for (const d of x.dependencyIds) stack.push(d.waitsFor);
    }
    const d = { id: ctx.state.newId(), waitsFor: predecessor.id };
    successor.dependencyIds.push(d);
    successor.updated_at = nowIso();
    taskEvent(ctx, p, 'TaskUpdated', successor);
    return { status: 201, body: { dependency: { id: d.id, predecessor_id: predecessor.id, successor_id: successor.id } } };
  });

  r.add('DELETE', '/p/:project/dependencies/:dependency', (ctx) => {
    const p = ctx.project();
    for (const t of ctx.state.tasks.values()) {
      if (t.projectId !== p.id) continue;
      const at = t.dependencyIds.findIndex((d) => d.id === ctx.params.dependency);
      if (at < 0) continue;
      t.dependencyIds.splice(at, 1);
      t.updated_at = nowIso();
      taskEvent(ctx, p, 'TaskUpdated', t);
      return none;
    }
    throw notFound('Dependency');
  });

  // The repository's open pull requests: a fixed set per project, made on first use.
  const repositoryPulls = (p) => {
    if (!p.repositoryPulls) {
      p.repositoryPulls = [
        { number: 101, title: 'Speed up the board', head_branch: 'perf/board' },
        { number: 102, title: 'Fix the login form', head_branch: 'fix/login-form' },
        { number: 103, title: 'Document the API', head_branch: 'docs/api' },
      ].map((x) => ({ ...x, url: `https://git.example.test/${p.slug}/pull/${x.number}`, author: 'octo' }));
    }
    return p.repositoryPulls;
  };
  const pullRequest = (ctx, p) => {
    const t = ctx.store.task(p, ctx.params.task);
    const pr = t.pullRequests.find((x) => x.id === ctx.params.pull_request);
    if (!pr) throw notFound('Pull request');
    return { t, pr };
  };
  const states = ['open', 'merged', 'closed'];

  r.add('GET', '/p/:project/pull-requests', (ctx) => {
    const p = ctx.project();
    return { pull_requests: p.pull_requests_synced ? repositoryPulls(p) : [] };
  });

  // Linking: a number picks one of the repository's open pull requests (kept in sync); a link is
  // kept by hand, its label the number at the end of the link when there is one.
  r.add('POST', '/p/:project/tasks/:task/pull-requests', (ctx) => {
    const p = ctx.project();
    const t = ctx.store.task(p, ctx.params.task);
    const check = new Check(ctx.body);
    const number = check.integer('number', { min: 1 });
    const url = check.string('url', { nullable: true });
    const title = check.string('title', { nullable: true });
    const description = check.string('description', { nullable: true });
    const state = check.string('state', { nullable: true });
    if (state && !states.includes(state)) check.fail('state', 'The state field must be open, merged or closed.');
    if (number === undefined && !url) check.fail('url', 'Give a number or a link.');
    check.done();
    const now = nowIso();
    let pr;
    if (number !== undefined) {
      const found = repositoryPulls(p).find((x) => x.number === number);
      if (!found) throw invalid({ number: ['The repository has no open pull request with that number.'] });
      if (t.pullRequests.some((x) => x.is_synced && x.number === number)) throw invalid({ number: ['The pull request is already linked.'] });
      pr = {
        id: ctx.state.newId(), task_id: t.id, provider: 'github', repository: `example/${p.slug}`, number,
        label: `#${number}`, title: found.title, description: null, url: found.url, head_branch: found.head_branch,
        base_branch: 'main', state: 'open', is_synced: true, created_at: now, updated_at: now,
      };
    } else {
      const tail = /(\d+)\/?$/.exec(url);
      pr = {
        id: ctx.state.newId(), task_id: t.id, provider: 'other', repository: null, number: tail ? Number(tail[1]) : 0,
        label: tail ? `#${tail[1]}` : url, title: title || null, description: description || null, url,
        head_branch: null, base_branch: null, state: state || 'open', is_synced: false, created_at: now, updated_at: now,
      };
    }
    t.pullRequests.push(pr);
    t.updated_at = now;
    return { status: 201, body: { pull_request: pr } };
  });

  r.add('GET', '/p/:project/tasks/:task/pull-requests/:pull_request/status', (ctx) => {
    const { pr } = pullRequest(ctx, ctx.project());
    if (!pr.is_synced) return { status: null };
    return { status: { mergeable_state: 'clean', additions: 12 + pr.number % 7, deletions: 3 + pr.number % 5, changed_files: 2 } };
  });

  r.add('PATCH', '/p/:project/tasks/:task/pull-requests/:pull_request', (ctx) => {
    const { t, pr } = pullRequest(ctx, ctx.project());
    const check = new Check(ctx.body);
    const state = check.string('state');
    const title = check.string('title', { nullable: true });
    const description = check.string('description', { nullable: true });
    if (state !== undefined && !states.includes(state)) check.fail('state', 'The state field must be open, merged or closed.');
    check.done();
    if (state !== undefined) pr.state = state;
    if (title !== undefined) pr.title = title;
    if (description !== undefined) pr.description = description;
    pr.updated_at = nowIso();
    t.updated_at = pr.updated_at;
    return { pull_request: pr };
  });

  r.add('DELETE', '/p/:project/tasks/:task/pull-requests/:pull_request', (ctx) => {
    const { t, pr } = pullRequest(ctx, ctx.project());
    t.pullRequests.splice(t.pullRequests.indexOf(pr), 1);
    t.updated_at = nowIso();
    return none;
  });

  r.add('POST', '/p/:project/tasks/:task/pull-requests/:pull_request/merge', (ctx) => {
    const { t, pr } = pullRequest(ctx, ctx.project());
    const check = new Check(ctx.body);
    const method = check.string('method', { required: true });
    check.boolean('delete_branch');
    if (method !== undefined && !['merge', 'squash', 'rebase'].includes(method)) check.fail('method', 'The method field must be merge, squash or rebase.');
    check.done();
    if (!pr.is_synced) throw invalid({ pull_request: ['Only a pull request kept in sync can be merged here.'] });
    if (pr.state !== 'open') throw invalid({ state: ['The pull request is not open.'] });
    pr.state = 'merged';
    pr.updated_at = nowIso();
    t.updated_at = pr.updated_at;
    return { pull_request: pr };
  });

  r.add('GET', '/p/:project/tasks/:task/activity', (ctx) => {
    const p = ctx.project();
    const t = ctx.store.task(p, ctx.params.task);
    return { events: ctx.state.activity.filter((e) => e.subject_id === t.id).map((e) => views.activity(ctx.state, e)) };
  });

  r.add('GET', '/p/:project/tasks/:task/comments', (ctx) => {
    const p = ctx.project();
    const t = ctx.store.task(p, ctx.params.task);
    // Nothing read yet: this service keeps no reading marks per user.
    return { comments: t.comments.map((c) => views.comment(ctx.state, c)), read: { read_until: null, notified_comment_ids: [] } };
  });

  // Agent runs start with a wake (or a restart) and are kept in memory; automation runs are not
  // kept: the task's list is empty.
  r.add('GET', '/p/:project/agent-runs', (ctx) => {
    const p = ctx.project();
    const task = ctx.query.get('task');
    return { runs: runsOf(ctx.state).filter((run) => run.project_id === p.id && (!task || run.task_id === task)) };
  });
  r.add('GET', '/p/:project/agent-runs/:run', (ctx) => ({ run: runIn(ctx, ctx.project()) }));
  r.add('POST', '/p/:project/tasks/:task/agent-wakes', (ctx) => {
    const p = ctx.project();
    const t = ctx.store.task(p, ctx.params.task);
    const check = new Check(ctx.body);
    const agentId = check.string('agent_id', { required: true });
    const agent = ctx.state.users.get(agentId);
    if (agentId && !(agent && agent.is_agent && p.agentIds.includes(agentId))) check.fail('agent_id', 'The selected agent id is invalid.');
    check.done();
    const wake = startRun(ctx, p, t, agent);
    return { status: 201, body: { wake_event_id: wake } };
  });
  r.add('POST', '/p/:project/agent-runs/:run/stop', (ctx) => {
    const p = ctx.project();
    const run = runIn(ctx, p);
    if (run.status === 'pending' || run.status === 'running') {
      run.status = 'cancelled';
      run.finished_at = nowIso();
      run.log_tail += 'stopped by a person\n';
      ctx.emit(projectChannel(p), 'AgentRunUpdated', { run });
    }
    return { run };
  });
  r.add('POST', '/p/:project/agent-runs/:run/restart', (ctx) => {
    const p = ctx.project();
    const run = runIn(ctx, p);
    const t = ctx.store.task(p, run.task_id);
    return { wake_event_ids: [startRun(ctx, p, t, ctx.state.users.get(run.agent_id))] };
  });
  r.add('GET', '/p/:project/tasks/:task/automation-runs', (ctx) => {
    ctx.store.task(ctx.project(), ctx.params.task);
    return { runs: [] };
  });

  r.add('POST', '/p/:project/tasks/:task/comments', (ctx) => {
    const p = ctx.project();
    ctx.store.requireAbility(p, ctx.user.id, 'comments_create');
    const t = ctx.store.task(p, ctx.params.task);
    const check = new Check(ctx.body);
    const hasDoc = ctx.body && ctx.body.body_doc && typeof ctx.body.body_doc === 'object';
    // A client that sends the document alone gets its plain text as the body.
    const body = hasDoc ? docText(ctx.body.body_doc) : check.string('body', { required: true, max: 65535 });
    const parentId = check.string('parent_id', { nullable: true });
    if (parentId && !t.comments.some((c) => c.id === parentId)) check.fail('parent_id', 'The selected parent id is invalid.');
    check.done();
    const now = nowIso();
    const c = {
      id: ctx.state.newId(), task_id: t.id, parent_id: parentId || null, body,
      body_doc: ctx.body.body_doc && typeof ctx.body.body_doc === 'object' ? ctx.body.body_doc : { type: 'doc', content: [{ type: 'paragraph', content: [{ type: 'text', text: body }] }] },
      authorId: ctx.user.id, created_at: now, updated_at: now, edited_at: null, reactions: [],
    };
    t.comments.push(c);
    const event = ctx.store.record(p, ctx.user.id, 'task_commented', t, { is_revertible: false, payload: { comment_id: c.id } });
    ctx.emit(projectChannel(p), 'TaskCommentCreated', { comment: views.comment(ctx.state, c), task_id: t.id, comments_count: t.comments.length });
    ctx.emit(projectChannel(p), 'ActivityRecorded', views.activity(ctx.state, event));
    const notified = new Set([t.creatorId, ...t.assigneeIds]);
    notified.delete(ctx.user.id);
    for (const id of notified) ctx.emitNotification(id, { type: 'commented', actor: ctx.user, project: p, task: t });
    return { status: 201, body: { comment: views.comment(ctx.state, c) } };
  });

  r.add('PATCH', '/p/:project/tasks/:task/comments/:comment', (ctx) => {
    const p = ctx.project();
    const t = ctx.store.task(p, ctx.params.task);
    const c = t.comments.find((x) => x.id === ctx.params.comment);
    if (!c) throw notFound('Comment');
    if (c.authorId !== ctx.user.id) throw forbidden();
    const check = new Check(ctx.body);
    if (!(ctx.body && ctx.body.body_doc && typeof ctx.body.body_doc === 'object')) check.fail('body_doc', 'The body doc field is required.');
    check.done();
    c.body_doc = ctx.body.body_doc;
    c.body = docText(c.body_doc);
    c.edited_at = nowIso();
    c.updated_at = c.edited_at;
    ctx.emit(projectChannel(p), 'TaskCommentUpdated', { comment: views.comment(ctx.state, c), task_id: t.id });
    return { comment: views.comment(ctx.state, c) };
  });

  r.add('DELETE', '/p/:project/tasks/:task/comments/:comment', (ctx) => {
    const p = ctx.project();
    const t = ctx.store.task(p, ctx.params.task);
    const i = t.comments.findIndex((c) => c.id === ctx.params.comment);
    if (i < 0) throw notFound('Comment');
    if (t.comments[i].authorId !== ctx.user.id) ctx.store.requireAbility(p, ctx.user.id, 'comments_delete_any');
    t.comments.splice(i, 1);
    ctx.emit(projectChannel(p), 'TaskCommentDeleted', { id: ctx.params.comment, task_id: t.id, comments_count: t.comments.length });
    return none;
  });

  r.add('POST', '/p/:project/tasks/:task/comments/read', (ctx) => {
    const p = ctx.project();
    const t = ctx.store.task(p, ctx.params.task);
    const list = ctx.state.notifications.get(ctx.user.id) || [];
    let marked = 0;
    for (const n of list) if (!n.read_at && n.task && n.task.id === t.id) { n.read_at = nowIso(); marked += 1; }
    return { marked };
  });

  r.add('GET', '/p/:project/tasks/:task/attachments', (ctx) => {
    const p = ctx.project();
    const t = ctx.store.task(p, ctx.params.task);
    return { attachments: t.attachmentIds.map((id) => views.attachment(ctx.state, ctx.state.attachments.get(id), ctx.origin)) };
  });

  // Undo: a deletion comes back, a creation goes away, a changed field takes its old value
  // (unless it changed again since, which needs force).
  function revert(ctx, p, events) {
    const check = new Check(ctx.body);
    const force = check.boolean('force') || false;
    const dryRun = check.boolean('dry_run') || false;
    check.string('comment', { nullable: true });
    check.done();
    const batch = ctx.state.newId();
    const result = { batch_id: dryRun ? null : batch, reverted: [], skipped: [], tasks: [], deleted_task_ids: [] };
    const touched = new Map();
    for (const e of events) {
      const t = ctx.state.tasks.get(e.subject_id);
      const skip = (reason) => result.skipped.push({ event_id: e.id, reason });
      if (e.reverted_by) { skip('already_reverted'); continue; }
      if (!e.is_revertible) { skip('not_revertible'); continue; }
      if (!t) { skip('missing'); continue; }
      if (e.verb === 'task_deleted') {
        if (!t.deleted) { skip('invalid'); continue; }
        const column = p.columns.find((c) => c.id === t.column_id) || p.columns[0];
        if (!column) { skip('column_unavailable'); continue; }
        if (!dryRun) {
          t.deleted = false;
          t.column_id = column.id;
          const afterId = [...column.taskIds].reverse().find((id) => ctx.state.tasks.get(id).rank < t.rank) || null;
          if (afterId) ctx.store.place(column, t, { afterId });
          else ctx.store.place(column, t, { beforeId: column.taskIds[0] || null });
          touched.set(t.id, 'TaskCreated');
        }
      } else if (e.verb === 'task_created') {
        if (t.deleted) { skip('already_reverted'); continue; }
        if (!dryRun) {
          ctx.store.removeFromColumn(t, p);
          t.deleted = true;
          result.deleted_task_ids.push(t.id);
          touched.set(t.id, 'TaskDeleted');
        }
      } else if (e.verb === 'task_updated' && e.field) {
        const key = e.field === 'assignees' ? 'assigneeIds' : e.field === 'attributes' ? 'attributeIds' : e.field;
        if (t.deleted) { skip('missing'); continue; }
        if (JSON.stringify(t[key]) !== JSON.stringify(e.new_value) && !force) { skip('changed'); continue; }
        if (!dryRun) {
          t[key] = e.old_value;
          if (!touched.has(t.id)) touched.set(t.id, 'TaskUpdated');
        }
      } else { skip('not_revertible'); continue; }
      result.reverted.push(e.id);
      if (!dryRun) {
        const undo = ctx.store.record(p, ctx.user.id, e.verb === 'task_deleted' ? 'task_restored' : e.verb, t, { batch_id: batch, reverts_event_id: e.id, field: e.field, old_value: e.new_value, new_value: e.old_value });
        e.reverted_by = { id: undo.id, batch_id: batch, actorId: ctx.user.id, created_at: undo.created_at };
      }
    }
    for (const [id, event] of touched) {
      const t = ctx.state.tasks.get(id);
      t.updated_at = nowIso();
      if (event === 'TaskDeleted') ctx.emit(projectChannel(p), 'TaskDeleted', { id });
      else {
        taskEvent(ctx, p, event, t);
        result.tasks.push(views.task(ctx.state, t));
      }
    }
    if (!dryRun && !result.reverted.length) result.batch_id = null;
    return result;
  }

  r.add('POST', '/p/:project/activity/batches/:batch/revert', (ctx) => {
    const p = ctx.project();
    ctx.store.requireAbility(p, ctx.user.id, 'history_revert');
    const events = ctx.state.activity.filter((e) => e.projectId === p.id && e.batch_id === ctx.params.batch).reverse();
    if (!events.length) throw notFound('Batch');
    return revert(ctx, p, events);
  });

  // Rolls the point's task back: every change of it made after the point, newest first. The
  // later changes are undone in order, so each field goes back step by step.
  r.add('POST', '/p/:project/activity/:event/rollback', (ctx) => {
    const p = ctx.project();
    ctx.store.requireAbility(p, ctx.user.id, 'history_revert');
    const index = ctx.state.activity.findIndex((x) => x.projectId === p.id && x.id === ctx.params.event);
    if (index < 0) throw notFound('Change');
    const point = ctx.state.activity[index];
    const later = ctx.state.activity.slice(0, index)
      .filter((e) => e.projectId === p.id && e.subject_id === point.subject_id && !e.reverted_by && !e.reverts_event_id);
    ctx.body = { ...(ctx.body || {}), force: true };
    return revert(ctx, p, later);
  });

  // The project's history: its changes grouped by the action that made them, newest first,
  // fifty actions a page.
  r.add('GET', '/p/:project/history', (ctx) => {
    const p = ctx.project();
    const q = ctx.query;
    const kinds = {
      moves: (e) => e.verb === 'task_moved',
      edits: (e) => e.verb === 'task_updated',
      created: (e) => e.verb === 'task_created' || e.verb === 'task_restored',
      deleted: (e) => e.verb === 'task_deleted',
      comments: (e) => e.verb === 'task_commented',
      columns: (e) => e.subject_type === 'column',
    };
    const types = q.getAll('types[]').filter((t) => kinds[t]);
    const actors = new Set(q.getAll('actors[]'));
    const search = (q.get('search') || '').toLowerCase();
    const spans = { day: 1, week: 7, month: 30 };
    const since = spans[q.get('period')] ? Date.now() - spans[q.get('period')] * 86400000 : null;
    const events = ctx.state.activity.filter((e) => e.projectId === p.id
      && (!types.length || types.some((t) => kinds[t](e)))
      && (!actors.size || actors.has(e.actorId))
      && (!search || e.id.startsWith(search) || e.subject_id.startsWith(search) || (e.subject_label || '').toLowerCase().includes(search))
      && (since === null || Date.parse(e.created_at) >= since));
    const commits = [];
    const byBatch = new Map();
    for (const e of events) {
      let commit = byBatch.get(e.batch_id);
      if (!commit) {
        commit = { batch_id: e.batch_id, created_at: e.created_at, events: [] };
        byBatch.set(e.batch_id, commit);
        commits.push(commit);
      }
      commit.events.unshift(views.activity(ctx.state, e));  // a commit lists its events oldest first
    }
    const size = 50;
    const page = Math.max(1, parseInt(q.get('page') || '1', 10) || 1);
    const shown = commits.slice((page - 1) * size, page * size);
    return {
      commits: shown,
      next_page: commits.length > page * size ? page + 1 : null,
      members: p.members.map((x) => views.userBrief(ctx.state.users.get(x.userId))).filter(Boolean),
      columns: p.columns.map((c) => ({ id: c.id, name: c.name, color: c.color || null })),
      task_types: [],
    };
  });

  r.add('POST', '/p/:project/activity/:event/revert', (ctx) => {
    const p = ctx.project();
    ctx.store.requireAbility(p, ctx.user.id, 'history_revert');
    const e = ctx.state.activity.find((x) => x.projectId === p.id && x.id === ctx.params.event);
    if (!e) throw notFound('Change');
    return revert(ctx, p, [e]);
  });

  r.add('GET', '/activity', (ctx) => {
    const q = ctx.query;
    const size = 50;
    const visible = new Set(ctx.state.projects.filter((p) => !p.deleted && views.memberOf(p, ctx.user.id)).map((p) => p.id));
    let list = ctx.state.activity.filter((e) => visible.has(e.projectId));
    if (q.get('project')) {
      const p = ctx.store.project(q.get('project'), ctx.user.id);
      list = list.filter((e) => e.projectId === p.id);
    }
    if (q.get('actor')) list = list.filter((e) => e.actorId === q.get('actor'));
    if (q.get('from')) list = list.filter((e) => e.created_at >= q.get('from'));
    if (q.get('to')) list = list.filter((e) => e.created_at <= q.get('to'));
    const start = q.get('cursor') ? Math.max(0, list.findIndex((e) => e.id === q.get('cursor'))) : 0;
    const page = list.slice(start, start + size);
    const next = list[start + size];
    return { events: page.map((e) => views.activity(ctx.state, e)), next_cursor: next ? next.id : null };
  });
}

function projectRoutes(r) {
  r.add('GET', '/projects', (ctx) => ({
    projects: ctx.state.projects.filter((p) => !p.deleted && views.memberOf(p, ctx.user.id)).map((p) => views.project(ctx.state, p, ctx.user.id)),
  }));

  r.add('POST', '/projects', (ctx) => {
    const check = new Check(ctx.body);
    const slug = check.string('slug', { required: true, max: 64 });
    const name = check.string('name', { required: true, max: 200 });
    const description = check.string('description', { nullable: true });
    const color = check.string('color', { nullable: true });
    if (typeof slug === 'string' && !/^[a-z0-9][a-z0-9-]*$/.test(slug)) check.fail('slug', 'The slug may only contain lower-case letters, digits and hyphens.');
    if (typeof slug === 'string' && ctx.state.projects.some((p) => p.slug === slug && !p.deleted)) check.fail('slug', 'The slug has already been taken.');
    check.done();
    const now = nowIso();
    const p = {
      id: ctx.state.newId(), slug, name, description: description || null, color: color || '#6e56cf', avatar_url: null, background_url: null,
      public_link: false, disable_tests: false, agent_instructions: null, show_task_descriptions: true, has_automations: false,
      pull_requests_synced: false, created_at: now, updated_at: now, deleted: false, agentIds: [],
      members: [{ membershipId: ctx.state.newId(), userId: ctx.user.id, role: 'owner', joined_at: now }],
      roles: ctx.state.projects[0] ? ctx.state.projects[0].roles.map((x, i) => ({ ...x, id: 1000 * ctx.state.projects.length + i + 1 })) : [],
      taskTypes: [],
      columns: ['To do', 'In progress', 'Done'].map((n, i) => ({ id: ctx.state.newId(), name: n, rank: String((i + 1) * 65536).padStart(12, '0'), description: null, color: null, is_done: i === 2, taskIds: [], taskMove: null })),
    };
    ctx.state.projects.push(p);
    return { status: 201, body: { project: views.project(ctx.state, p, ctx.user.id) } };
  });

  r.add('GET', '/p/:project', (ctx) => ({ project: views.project(ctx.state, ctx.project(), ctx.user.id) }));

  r.add('PATCH', '/p/:project', (ctx) => {
    const p = ctx.project();
    ctx.store.requireAbility(p, ctx.user.id, 'settings_manage');
    const check = new Check(ctx.body);
    const v = {};
    for (const f of ['name', 'description', 'color', 'agent_instructions']) {
      const x = check.string(f, { nullable: f !== 'name' });
      if (x !== undefined) v[f] = x;
    }
    for (const f of ['public_link', 'disable_tests']) {
      const x = check.boolean(f);
      if (x !== undefined) v[f] = x;
    }
    if (check.has('name') && !v.name) check.fail('name', 'The name field is required.');
    check.done();
    Object.assign(p, v, { updated_at: nowIso() });
    const body = views.project(ctx.state, p, ctx.user.id);
    ctx.emit(projectChannel(p), 'ProjectUpdated', { project: { id: p.id, slug: p.slug } });
    return { project: body };
  });

  r.add('DELETE', '/p/:project', (ctx) => {
    const p = ctx.project();
    const m = views.memberOf(p, ctx.user.id);
    if (!m || m.role !== 'owner') throw forbidden();
    p.deleted = true;
    return none;
  });

  r.add('GET', '/p/:project/members', (ctx) => {
    const p = ctx.project();
    return { members: p.members.map((m) => ({ id: m.membershipId, user_id: m.userId, role: m.role, user: views.userBrief(ctx.state.users.get(m.userId)), joined_at: m.joined_at })) };
  });

  r.add('GET', '/p/:project/team', (ctx) => {
    const p = ctx.project();
    const m = views.memberOf(p, ctx.user.id);
    const manage = !!m && (m.role === 'owner' || m.role === 'admin');
    return {
      members: p.members.map((x) => ({ ...views.userBrief(ctx.state.users.get(x.userId)), role: x.role, membership_id: x.membershipId, joined_at: x.joined_at })),
      roles: p.roles.map((x) => ({ id: x.id, name: x.name, color: x.color, icon: x.icon, system_key: x.system_key })),
      can_manage: manage, can_manage_roles: !!m && m.role === 'owner',
    };
  });

  r.add('DELETE', '/p/:project/members/:member', (ctx) => {
    const p = ctx.project();
    ctx.store.requireAbility(p, ctx.user.id, 'members_manage');
    const i = p.members.findIndex((m) => m.membershipId === ctx.params.member);
    if (i < 0) throw notFound('Member');
    if (p.members[i].role === 'owner') throw invalid({ member: ['The owner cannot be removed from the project.'] });
    const [removed] = p.members.splice(i, 1);
    ctx.emit(projectChannel(p), 'ProjectMemberDeleted', { user_id: removed.userId });
    return none;
  });

  // An invitation link, for anyone or for one address; kept with the project.
  r.add('POST', '/p/:project/invites', (ctx) => {
    const p = ctx.project();
    ctx.store.requireAbility(p, ctx.user.id, 'members_manage');
    const check = new Check(ctx.body || {});
    const email = check.string('email', { nullable: true, max: 255 });
    const expires = check.integer('expires_in_minutes', { min: 1 });
    check.integer('role_id');
    const role = check.string('role', { nullable: true });
    check.done();
    const created = new Date();
    const token = require('crypto').randomBytes(16).toString('hex');
    const invite = {
      id: ctx.state.newId(), token, url: `${ctx.origin}/invite/${token}`, email: email || null,
      role: role || 'member', invited_by: views.userBrief(ctx.state.users.get(ctx.user.id)),
      expires_at: expires ? new Date(created.getTime() + expires * 60000).toISOString() : null,
      accepted_at: null, created_at: created.toISOString(),
    };
    if (!p.invites) p.invites = [];
    p.invites.push(invite);
    return { status: 201, body: { invite } };
  });

  // A project's roles. The owner's role is no role of the list: it cannot be edited or given.
  const ROLE_ICONS = ['shield', 'user', 'users', 'eye', 'star', 'crown', 'code', 'bug', 'pen', 'palette', 'briefcase',
    'rocket', 'wrench', 'book', 'sparkles', 'bot'];
  const isDefaultRole = (x) => (x.is_default !== undefined ? x.is_default : x.system_key === 'member');
  const roleView = (p, x) => ({
    id: x.id, name: x.name, color: x.color, icon: x.icon, is_default: isDefaultRole(x), system_key: x.system_key,
    members_count: x.system_key ? p.members.filter((mm) => mm.role === x.system_key).length : 0,
    abilities: x.abilities || views.roleAbilities(x.system_key),
  });
  const listedRoles = (p) => p.roles.filter((x) => x.system_key !== 'owner');
  const findRole = (p, id) => {
    const role = listedRoles(p).find((x) => String(x.id) === id);
    if (!role) throw notFound('Role');
    return role;
  };
  const nextRoleId = (state) => 1 + Math.max(0, ...state.projects.flatMap((pp) => pp.roles.map((x) => x.id)));
  // The fields of a role's body; the abilities need every key, each of its kind.
  function roleFields(body, creating) {
    const check = new Check(body);
    const v = {};
    const name = check.string('name', { required: true, max: 100 });
    if (name !== undefined) v.name = name;
    const color = check.string('color');
    if (color !== undefined && color !== null) {
      if (!/^#[0-9a-fA-F]{6}$/.test(color)) check.fail('color', 'The color field must be a colour of the form #RRGGBB.');
      v.color = color;
    }
    const icon = check.string('icon', { nullable: true });
    if (typeof icon === 'string') {
      if (!ROLE_ICONS.includes(icon)) check.fail('icon', 'The selected icon is invalid.');
      v.icon = icon;
    }
    const isDefault = check.boolean('is_default');
    if (isDefault !== undefined) v.is_default = isDefault;
    if (!check.absent('abilities', false)) {
      const given = check.body.abilities;
      if (typeof given !== 'object' || Array.isArray(given)) {
        check.fail('abilities', 'The abilities field must be an object.');
      } else {
        const abilities = {};
        for (const [key, , scoped] of views.ABILITIES) {
          const value = given[key];
          if (value === undefined) check.fail(`abilities.${key}`, `The abilities.${key} field is required.`);
          else if (scoped ? !['none', 'own', 'all'].includes(value) : typeof value !== 'boolean')
            check.fail(`abilities.${key}`, `The selected abilities.${key} is invalid.`);
          else abilities[key] = value;
        }
        v.abilities = abilities;
      }
    } else if (creating) {
      v.abilities = views.roleAbilities('viewer');
    }
    check.done();
    return v;
  }
  // One default role: making a role the default takes it from the others; it is never switched off here.
  function applyRole(p, role, v) {
    const { is_default: isDefault, ...rest } = v;
    Object.assign(role, rest);
    if (isDefault === true) {
      for (const other of p.roles) other.is_default = other === role;
    } else if (role.is_default === undefined) {
      role.is_default = isDefaultRole(role);
    }
  }

  r.add('GET', '/p/:project/roles', (ctx) => {
    const p = ctx.project();
    const m = views.memberOf(p, ctx.user.id);
    return {
      roles: listedRoles(p).map((x) => roleView(p, x)),
      permissions: views.ABILITIES.map(([key, group, scoped]) => ({ key, group, scoped })),
      icons: ['crown', 'shield', 'user', 'eye', 'star', 'code', 'bug', 'palette'],
      can_manage: !!m && m.role === 'owner',
    };
  });

  r.add('POST', '/p/:project/roles', (ctx) => {
    const p = ctx.project();
    ctx.store.requireAbility(p, ctx.user.id, 'settings_manage');
    const v = roleFields(ctx.body, true);
    const role = { id: nextRoleId(ctx.state), name: v.name, color: '#3984FF', icon: 'shield', system_key: null, is_default: false };
    applyRole(p, role, v);
    p.roles.push(role);
    return { status: 201, body: { data: roleView(p, role) } };
  });

  r.add('PATCH', '/p/:project/roles/:role', (ctx) => {
    const p = ctx.project();
    ctx.store.requireAbility(p, ctx.user.id, 'settings_manage');
    const role = findRole(p, ctx.params.role);
    applyRole(p, role, roleFields(ctx.body, false));
    return { data: roleView(p, role) };
  });

  r.add('DELETE', '/p/:project/roles/:role', (ctx) => {
    const p = ctx.project();
    ctx.store.requireAbility(p, ctx.user.id, 'settings_manage');
    const role = findRole(p, ctx.params.role);
    if (role.system_key) throw invalid({ role: ['A system role cannot be deleted.'] });
    if (isDefaultRole(role)) throw invalid({ role: ['The role for new members cannot be deleted.'] });
    p.roles.splice(p.roles.indexOf(role), 1);
    return none;
  });

  r.add('POST', '/p/:project/roles/:role/duplicate', (ctx) => {
    const p = ctx.project();
    ctx.store.requireAbility(p, ctx.user.id, 'settings_manage');
    const role = findRole(p, ctx.params.role);
    const copy = {
      id: nextRoleId(ctx.state), name: `${role.name} (copy)`, color: role.color, icon: role.icon, system_key: null,
      is_default: false, abilities: { ...(role.abilities || views.roleAbilities(role.system_key)) },
    };
    p.roles.splice(p.roles.indexOf(role) + 1, 0, copy);
    return { status: 201, body: { data: roleView(p, copy) } };
  });

  r.add('GET', '/p/:project/presence', (ctx) => {
    const p = ctx.project();
    const agents = {};
    const first = p.columns.find((c) => c.taskIds.length);
    if (first && p.agentIds.length) agents[first.taskIds[0]] = [views.userBrief(ctx.state.users.get(p.agentIds[0]))];
    return { agents };
  });

  r.add('GET', '/p/:project/task_types', (ctx) => ({ task_types: ctx.project().taskTypes.map(views.taskType) }));

  function typeFields(check, creating) {
    const v = {};
    const name = check.string('name', { required: creating, max: 100 });
    if (name !== undefined) v.name = name;
    for (const f of ['description', 'color', 'text_color']) {
      const x = check.string(f, { nullable: f === 'description' });
      if (x !== undefined) v[f] = x;
    }
    return v;
  }

  r.add('POST', '/p/:project/task_types', (ctx) => {
    const p = ctx.project();
    ctx.store.requireAbility(p, ctx.user.id, 'attributes_manage');
    const check = new Check(ctx.body);
    const v = typeFields(check, true);
    check.done();
    const type = { id: ctx.state.newId(), description: null, color: '#8b8d98', text_color: '#ffffff', ...v };
    p.taskTypes.push(type);
    ctx.emit(projectChannel(p), 'TaskTypeCreated', { task_type: views.taskType(type) });
    return { status: 201, body: { task_type: views.taskType(type) } };
  });

  r.add('PATCH', '/p/:project/task_types/:type', (ctx) => {
    const p = ctx.project();
    ctx.store.requireAbility(p, ctx.user.id, 'attributes_manage');
    const type = p.taskTypes.find((x) => x.id === ctx.params.type);
    if (!type) throw notFound('Task type');
    const check = new Check(ctx.body);
    const v = typeFields(check, false);
    check.done();
    Object.assign(type, v);
    ctx.emit(projectChannel(p), 'TaskTypeUpdated', { task_type: views.taskType(type) });
    return { task_type: views.taskType(type) };
  });

  r.add('DELETE', '/p/:project/task_types/:type', (ctx) => {
    const p = ctx.project();
    ctx.store.requireAbility(p, ctx.user.id, 'attributes_manage');
    const i = p.taskTypes.findIndex((x) => x.id === ctx.params.type);
    if (i < 0) throw notFound('Task type');
    p.taskTypes.splice(i, 1);
    for (const t of ctx.state.tasks.values()) if (t.projectId === p.id) t.attributeIds = t.attributeIds.filter((x) => x !== ctx.params.type);
    ctx.emit(projectChannel(p), 'TaskTypeDeleted', { id: ctx.params.type });
    return none;
  });
}

function columnRoutes(r) {
  const columnEvent = (ctx, p, event, c) => ctx.emit(projectChannel(p), event, { column: views.column(ctx.state, c) });

  r.add('GET', '/p/:project/columns', (ctx) => ({ columns: ctx.project().columns.map((c) => views.column(ctx.state, c)) }));

  function columnFields(check, full) {
    const name = check.string('name', { required: true, max: 100 });
    const description = check.string('description', { nullable: true });
    const color = check.string('color', { nullable: true });
    const isDone = check.boolean('is_done', { required: full });
    return { name, description, color, is_done: isDone };
  }

  r.add('POST', '/p/:project/columns', (ctx) => {
    const p = ctx.project();
    ctx.store.requireAbility(p, ctx.user.id, 'columns_manage');
    const check = new Check(ctx.body);
    const v = columnFields(check, false);
    check.done();
    const last = p.columns[p.columns.length - 1];
    const c = {
      id: ctx.state.newId(), name: v.name, rank: String((last ? Number(last.rank) : 0) + 65536).padStart(12, '0'),
      description: v.description || null, color: v.color || null, is_done: !!v.is_done, taskIds: [], taskMove: null,
    };
    p.columns.push(c);
    columnEvent(ctx, p, 'ColumnCreated', c);
    return { status: 201, body: { column: views.column(ctx.state, c) } };
  });

  r.add('PATCH', '/p/:project/columns/:column', (ctx) => {
    const p = ctx.project();
    ctx.store.requireAbility(p, ctx.user.id, 'columns_manage');
    const c = ctx.store.column(p, ctx.params.column);
    const check = new Check(ctx.body);
    const v = columnFields(check, true);
    check.done();
    Object.assign(c, { name: v.name, description: v.description === undefined ? c.description : v.description, color: v.color === undefined ? c.color : v.color, is_done: v.is_done });
    columnEvent(ctx, p, 'ColumnUpdated', c);
    return { column: views.column(ctx.state, c) };
  });

  r.add('DELETE', '/p/:project/columns/:column', (ctx) => {
    const p = ctx.project();
    ctx.store.requireAbility(p, ctx.user.id, 'columns_manage');
    const c = ctx.store.column(p, ctx.params.column);
    if (c.taskIds.length) throw invalid({ column: ['Move the column\'s tasks to another column before deleting it.'] });
    p.columns.splice(p.columns.indexOf(c), 1);
    ctx.emit(projectChannel(p), 'ColumnDeleted', { id: c.id });
    return none;
  });

  r.add('POST', '/p/:project/columns/:column/move', (ctx) => {
    const p = ctx.project();
    ctx.store.requireAbility(p, ctx.user.id, 'columns_manage');
    const c = ctx.store.column(p, ctx.params.column);
    const check = new Check(ctx.body);
    const beforeId = check.string('before_id', { nullable: true });
    const afterId = check.string('after_id', { nullable: true });
    for (const [f, id] of [['before_id', beforeId], ['after_id', afterId]]) {
      if (id && (id === c.id || !p.columns.some((x) => x.id === id))) check.fail(f, `The selected ${f.replace('_', ' ')} is invalid.`);
    }
    check.done();
    p.columns.splice(p.columns.indexOf(c), 1);
    let index = p.columns.length;
    if (beforeId) index = p.columns.findIndex((x) => x.id === beforeId) + 1;
    else if (afterId) index = p.columns.findIndex((x) => x.id === afterId);
    p.columns.splice(index, 0, c);
    // Few columns: renumber them all, and tell others about every column whose rank changed.
    p.columns.forEach((x, i) => {
      const rank = String((i + 1) * 65536).padStart(12, '0');
      if (x.rank !== rank) {
        x.rank = rank;
        columnEvent(ctx, p, 'ColumnUpdated', x);
      }
    });
    return { column: views.column(ctx.state, c) };
  });

  r.add('POST', '/p/:project/columns/:column/task-move', (ctx) => {
    const p = ctx.project();
    ctx.store.requireAbility(p, ctx.user.id, 'columns_manage');
    const c = ctx.store.column(p, ctx.params.column);
    const check = new Check(ctx.body);
    const targetId = check.string('target_column_id', { required: true });
    if (targetId && (targetId === c.id || !p.columns.some((x) => x.id === targetId))) check.fail('target_column_id', 'The selected target column id is invalid.');
    check.done();
    const target = ctx.store.column(p, targetId);
    const ids = [...c.taskIds];
    const batch = ctx.state.newId();
    for (const id of ids) {
      const t = ctx.state.tasks.get(id);
      ctx.store.removeFromColumn(t, p);
      t.column_id = target.id;
      ctx.store.place(target, t);
      t.updated_at = nowIso();
    }
    ctx.store.record(p, ctx.user.id, 'column_tasks_moved', { id: c.id, title: c.name }, { batch_id: batch, is_revertible: false, payload: { target_column_id: target.id, count: ids.length } });
    c.taskMove = { id: ctx.state.newId(), column_id: c.id, target_column_id: target.id, actor_id: ctx.user.id, status: 'completed', total_count: ids.length, moved_count: ids.length };
    ctx.emit(projectChannel(p), 'ColumnTaskMoveUpdated', { columns: [c, target].map((x) => ({ id: x.id, tasks_count: x.taskIds.length })), task_move: c.taskMove });
    return { task_move: c.taskMove };
  });

  r.add('DELETE', '/p/:project/columns/:column/task-move', (ctx) => {
    const p = ctx.project();
    const c = ctx.store.column(p, ctx.params.column);
    if (!c.taskMove) throw notFound('Task move');
    if (c.taskMove.status === 'running') c.taskMove.status = 'cancelled';
    return { task_move: c.taskMove, task_move_retry_after: 0 };
  });
}

function accountRoutes(r) {
  r.add('GET', '/user/me', (ctx) => ({ user: views.userBrief(ctx.user) }));

  r.add('GET', '/settings/tokens', (ctx) => ({
    tokens: ctx.store.tokensOf(ctx.user.id).map((t) => ({
      id: t.id, name: t.name, is_current: t.id === ctx.token.id, created_at: t.created_at, last_used_at: t.last_used_at, expires_at: t.expires_at,
    })),
  }));

  r.add('DELETE', '/settings/tokens/:id', (ctx) => {
    const id = Number(ctx.params.id);
    if (!Number.isInteger(id)) throw notFound('Token');
    ctx.store.revokeToken(ctx.user.id, id);
    return none;
  });

  const profile = (ctx) => ({
    profile: { display_name: ctx.user.display_name, username: ctx.user.username, bio: ctx.user.bio, color: ctx.user.color, email: ctx.user.email, avatar_url: ctx.user.avatar_url },
    pending_changes: [], email_confirmation: false, has_password: true,
    colors: ['#6e56cf', '#e5484d', '#12a594', '#f76b15', '#3e63dd', '#8e4ec6', '#d6409f', '#30a46c'],
  });
  r.add('GET', '/settings/profile', profile);
  r.add('PATCH', '/settings/profile', (ctx) => {
    // As the hosted service reads forms: an empty text of a nullable field clears it.
    for (const f of ['display_name', 'bio', 'color']) if (ctx.body[f] === '') ctx.body[f] = null;
    const check = new Check(ctx.body);
    const v = {};
    for (const f of ['display_name', 'username', 'bio', 'color']) {
      const x = check.string(f, { nullable: f !== 'username', max: 255 });
      if (x !== undefined) v[f] = x;
    }
    if (typeof v.username === 'string') {
      if (!/^[a-z0-9_.-]{2,40}$/i.test(v.username)) check.fail('username', 'The username may only contain letters, digits, dots, dashes and underscores.');
      else if ([...ctx.state.users.values()].some((u) => u.id !== ctx.user.id && u.username === v.username)) check.fail('username', 'The username has already been taken.');
    }
    check.done();
    Object.assign(ctx.user, v);
    return profile(ctx);
  });

  const account = (ctx) => ({ locale: ctx.state.account.locale, theme: ctx.state.account.theme, locales: { en: 'English', ru: 'Русский' } });
  r.add('GET', '/settings/account', account);
  r.add('PATCH', '/settings/account', (ctx) => {
    const check = new Check(ctx.body);
    const locale = check.string('locale', { nullable: true });
    const theme = check.string('theme');
    if (locale && !['en', 'ru'].includes(locale)) check.fail('locale', 'The selected locale is invalid.');
    if (theme && !['light', 'dark', 'system'].includes(theme)) check.fail('theme', 'The selected theme is invalid.');
    check.done();
    if (locale !== undefined) ctx.state.account.locale = locale;
    if (theme !== undefined) ctx.state.account.theme = theme;
    return account(ctx);
  });

  const EVENTS = ['assigned', 'mentioned', 'commented', 'task_started', 'task_overdue', 'task_completed', 'agent_finished', 'automation', 'ticket_received', 'ticket_assigned', 'ticket_replied'];
  const notifications = (ctx) => ({ ...ctx.state.notificationSettings, event_options: EVENTS, email: ctx.user.email });
  r.add('GET', '/settings/notifications', notifications);
  r.add('PATCH', '/settings/notifications', (ctx) => {
    const check = new Check(ctx.body);
    const s = ctx.state.notificationSettings;
    const v = {};
    for (const [f, key] of [['notify_desktop', 'desktop'], ['notify_mobile', 'mobile'], ['notify_email', 'email']]) {
      const x = check.boolean(f);
      if (x !== undefined) v[key] = x;
    }
    const events = check.strings('notification_events');
    if (events) for (const e of events) if (!EVENTS.includes(e)) check.fail('notification_events', `The selected event ${e} is invalid.`);
    check.done();
    Object.assign(s.channels, v);
    if (events) s.events = [...new Set(events)];
    return notifications(ctx);
  });

  // The newest notifications; the inbox takes what the service sends.
  const INBOX_SIZE = 100;
  r.add('GET', '/notifications', (ctx) => ({ notifications: (ctx.state.notifications.get(ctx.user.id) || []).slice(0, INBOX_SIZE) }));
  r.add('POST', '/notifications/read', (ctx) => {
    const check = new Check(ctx.body);
    const ids = check.strings('ids');
    check.done();
    const wanted = ids ? new Set(ids) : null;
    const now = nowIso();
    let marked = 0;
    for (const n of ctx.state.notifications.get(ctx.user.id) || []) {
      if (n.read_at || (wanted && !wanted.has(n.id))) continue;
      n.read_at = now;
      marked += 1;
    }
    return { marked };
  });

  // The dashboard walks every task of the user's projects; its answer is kept until the next
  // change (any request that is not a GET) or the next day.
  r.add('GET', '/dashboard', (ctx) => {
    const today = new Date().toISOString().slice(0, 10);
    const key = `${ctx.store.version}/${ctx.user.id}/${today}`;
    if (!ctx.store.dashboardCache || ctx.store.dashboardCache.key !== key) ctx.store.dashboardCache = { key, body: dashboard(ctx, today) };
    return ctx.store.dashboardCache.body;
  });
}

function dashboard(ctx, today) {
  const s = ctx.state;
  const weekEnd = new Date(Date.now() + 6 * 86400000).toISOString().slice(0, 10);
  const counts = { all: 0, overdue: 0, today: 0, week: 0, none: 0 };
  const perProject = {};
  const week = [];
  const weekDays = new Map();
  for (let d = 0; d < 7; d++) {
    const day = { date: new Date(Date.now() + d * 86400000).toISOString().slice(0, 10), count: 0 };
    week.push(day);
    weekDays.set(day.date, day);
  }
  const mine = [];
  const projects = s.projects.filter((p) => !p.deleted && views.memberOf(p, ctx.user.id));
  for (const p of projects) {
    const entry = { mine: 0, overdue: 0 };
    for (const c of p.columns) {
      if (c.is_done) continue;
      for (const id of c.taskIds) {
        const t = s.tasks.get(id);
        if (!t.assigneeIds.includes(ctx.user.id)) continue;
        counts.all += 1;
        entry.mine += 1;
        mine.push({ t, c, p, due: t.end_date || '9999' });
        if (!t.end_date) counts.none += 1;
        else if (t.end_date < today) { counts.overdue += 1; entry.overdue += 1; }
        else {
          if (t.end_date === today) counts.today += 1;
          if (t.end_date <= weekEnd) counts.week += 1;
          const day = weekDays.get(t.end_date);
          if (day) day.count += 1;
        }
      }
    }
    if (entry.mine) perProject[p.id] = entry;
  }
  // The list shows the most pressing tasks: the earliest due first, undated last.
  mine.sort((a, b) => (a.due < b.due ? -1 : a.due > b.due ? 1 : 0));
  const items = mine.slice(0, DASHBOARD_ITEMS).map(({ t, c, p }) => ({
    id: t.id, title: t.title, start_date: t.start_date, start_time: t.start_time, end_date: t.end_date, end_time: t.end_time,
    column: { name: c.name, color: c.color }, project: views.projectBrief(p),
  }));
  const runs = [];
  for (const p of projects.slice(0, 1)) {
    const first = p.columns.find((c) => c.taskIds.length);
    if (first && p.agentIds.length) {
      const t = s.tasks.get(first.taskIds[0]);
      runs.push({ id: `run-${t.id}`, status: 'running', started_at: new Date(Date.now() - 95000).toISOString(), step: 'Running the tests', agent: views.userBrief(s.users.get(p.agentIds[0])), task: { id: t.id, title: t.title }, project: views.projectBrief(p) });
    }
  }
  return {
    projects: projects.map((p) => views.project(s, p, ctx.user.id, { withColumns: false })), agent_runs: runs,
    my_tasks: { counts, week, projects: perProject, items },
  };
}

// The plain text of a ProseMirror document: its text nodes, blocks on lines of their own.
function docText(doc) {
  const lines = [];
  const walk = (node, line) => {
    if (!node || typeof node !== 'object') return line;
    if (node.type === 'text' && typeof node.text === 'string') return line + node.text;
    if (node.type === 'mention' && node.attrs) return line + '@' + (node.attrs.label || node.attrs.id || '');
    const children = Array.isArray(node.content) ? node.content : [];
    const inline = children.every((child) => child && (child.type === 'text' || child.type === 'mention' || child.type === 'hardBreak'));
    if (inline && node.type !== 'doc') {
      lines.push(children.reduce((acc, child) => (child.type === 'hardBreak' ? acc + '\n' : walk(child, acc)), line));
      return '';
    }
    for (const child of children) walk(child, '');
    return '';
  };
  walk(doc, '');
  return lines.join('\n');
}

function runsOf(state) {
  if (!state.agentRuns) state.agentRuns = [];
  return state.agentRuns;
}

function runIn(ctx, p) {
  const run = runsOf(ctx.state).find((r) => r.id === ctx.params.run && r.project_id === p.id);
  if (!run) throw notFound('Agent run');
  return run;
}

// A woken agent starts a run on the task at once; its log says what it was asked. The id of the
// wake is the answer.
function startRun(ctx, p, t, agent) {
  const now = nowIso();
  const run = {
    id: ctx.state.newId(), agent_id: agent.id, project_id: p.id, task_id: t.id, status: 'running',
    created_at: now, started_at: now, finished_at: null, error: null,
    log_tail: `\u001b[1m${agent.display_name || agent.username}\u001b[0m woke up for "${t.title}"\nreading the task\n`,
    usage: { input_tokens: 1200, output_tokens: 300, cache_read_tokens: 0, cache_write_tokens: 0, cost_usd: 0.01 },
  };
  runsOf(ctx.state).push(run);
  ctx.emit(projectChannel(p), 'AgentRunUpdated', { run });
  return ctx.state.newId();
}

function buildRouter() {
  const r = new Router();
  accountRoutes(r);
  projectRoutes(r);
  columnRoutes(r);
  tasksRoutes(r);
  documentRoutes(r);
  attachmentRoutes(r);
  agentRoutes(r);
  billingRoutes(r, { uploadsOf });
  aiConnectionRoutes(r);
  applicationRoutes(r, { uploadsOf });
  repositoryRoutes(r);
  environmentRoutes(r);
  serverRoutes(r);
  preferenceRoutes(r);
  return r;
}

module.exports = { buildRouter, projectChannel, HttpError };
