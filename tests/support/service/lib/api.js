'use strict';
// The routes of the HTTP API under /api/v1. A handler gets the context of one request and
// returns the answer's body (status 200), or { status, body }; it throws HttpError for the
// service's error answers. Changes that others must see are sent through ctx.emit, which leaves
// out the socket named by the request's X-Socket-ID.

const views = require('./views');
const { Router, Check, HttpError, notFound, forbidden, invalid } = require('./http');
const { nowIso, excerptOf } = require('./store');

const PAGE_SIZE = 50;
const DASHBOARD_ITEMS = 100;
const projectChannel = (p) => `presence-projects.${p.id}`;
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
        if (search && !t.title.toLowerCase().includes(search)) continue;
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
      changes.push({ field, old_value: old === undefined ? null : old, new_value: value });
    }
    if (changes.length) t.updated_at = nowIso();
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
    return { waits_for: waitsFor, blocks, indirect_waits_for: [], indirect_blocks: [], ancestors, children };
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

  // No agent or automation runs are kept: the task's lists are empty.
  r.add('GET', '/p/:project/agent-runs', (ctx) => {
    ctx.project();
    return { runs: [] };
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
    const body = check.string('body', { required: true, max: 65535 });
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

  r.add('GET', '/p/:project/roles', (ctx) => {
    const p = ctx.project();
    const m = views.memberOf(p, ctx.user.id);
    return {
      roles: p.roles.map((x) => ({
        id: x.id, name: x.name, color: x.color, icon: x.icon, is_default: x.system_key === 'member', system_key: x.system_key,
        members_count: p.members.filter((mm) => mm.role === x.system_key).length, abilities: views.roleAbilities(x.system_key),
      })),
      permissions: views.ABILITIES.map(([key, group, scoped]) => ({ key, group, scoped })),
      icons: ['crown', 'shield', 'user', 'eye', 'star', 'code', 'bug', 'palette'],
      can_manage: !!m && m.role === 'owner',
    };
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

function buildRouter() {
  const r = new Router();
  accountRoutes(r);
  projectRoutes(r);
  columnRoutes(r);
  tasksRoutes(r);
  return r;
}

module.exports = { buildRouter, projectChannel, HttpError };
