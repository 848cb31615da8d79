'use strict';
// The JSON forms the service answers with, built from the in-memory state.

const ABILITIES = [
  ['tasks_create', 'tasks', false], ['tasks_title', 'tasks', true], ['tasks_description', 'tasks', true],
  ['tasks_dates', 'tasks', true], ['tasks_priority', 'tasks', false], ['tasks_move', 'tasks', false],
  ['tasks_assign', 'tasks', false], ['tasks_attributes', 'tasks', false], ['tasks_parent', 'tasks', false],
  ['tasks_delete', 'tasks', false], ['comments_create', 'comments', false], ['comments_delete_any', 'comments', false],
  ['columns_manage', 'columns', false], ['attributes_manage', 'attributes', false], ['members_manage', 'members', false],
  ['settings_view', 'settings', false], ['settings_manage', 'settings', false], ['history_view', 'history', false],
  ['history_revert', 'history', false], ['automations_manage', 'automations', false], ['automations_run', 'automations', false],
  ['repository_github', 'repository', false], ['repository_ssh', 'repository', false],
];

// What a role grants. Owners and admins everything; members work on tasks; viewers look.
function roleAbilities(key) {
  const out = {};
  for (const [ability, , scoped] of ABILITIES) {
    let granted;
    if (key === 'owner' || key === 'admin') granted = true;
    else if (key === 'member') granted = ability.startsWith('tasks_') || ability.startsWith('comments_create') || ability === 'history_view';
    else granted = ability === 'history_view';
    out[ability] = scoped ? (granted ? (key === 'member' ? 'own' : 'all') : 'none') : granted;
  }
  if (key === 'member') out.tasks_delete = false;
  return out;
}

function userBrief(u) {
  if (!u) return null;
  return {
    id: u.id, email: u.email, display_name: u.display_name, username: u.username,
    avatar_url: u.avatar_url, is_agent: u.is_agent, color: u.color, last_seen_at: u.last_seen_at,
  };
}

function memberOf(project, userId) {
  return project.members.find((m) => m.userId === userId) || null;
}

function projectTaskCount(state, project) {
  let n = 0;
  for (const c of project.columns) n += c.taskIds.length;
  return n;
}

function column(state, c) {
  return {
    id: c.id, name: c.name, rank: c.rank, description: c.description, color: c.color, is_done: c.is_done,
    tasks_count: c.taskIds.length, task_move: c.taskMove, task_move_retry_after: 0,
  };
}

function taskType(t) {
  return { id: t.id, name: t.name, description: t.description, color: t.color, text_color: t.text_color };
}

function project(state, p, viewerId, { withColumns = true } = {}) {
  const m = memberOf(p, viewerId);
  const role = m ? m.role : null;
  return {
    id: p.id, slug: p.slug, name: p.name, description: p.description, color: p.color,
    avatar_url: p.avatar_url, background_url: p.background_url, public_link: p.public_link,
    is_member: !!m, is_owner: role === 'owner', can_manage: role === 'owner' || role === 'admin',
    can_delete: role === 'owner', abilities: role ? roleAbilities(role) : {},
    show_task_descriptions: p.show_task_descriptions, has_automations: p.has_automations,
    pull_requests_synced: p.pull_requests_synced, agent_instructions: p.agent_instructions,
    disable_tests: p.disable_tests,
    columns: withColumns ? p.columns.map((c) => column(state, c)) : undefined,
    task_types: p.taskTypes.map(taskType),
    tasks_count: projectTaskCount(state, p), members_count: p.members.length,
    created_at: p.created_at, updated_at: p.updated_at,
  };
}

function projectBrief(p) {
  return { id: p.id, slug: p.slug, name: p.name, color: p.color };
}

function comment(state, c) {
  return {
    id: c.id, task_id: c.task_id, parent_id: c.parent_id, body: c.body, body_doc: c.body_doc,
    author: userBrief(state.users.get(c.authorId)), attachments: [], reactions: c.reactions,
    edited_at: c.edited_at, created_at: c.created_at, updated_at: c.updated_at,
  };
}

function attachment(state, a, origin) {
  return {
    id: a.id, task_id: a.task_id, comment_id: a.comment_id || null,
    kind: String(a.mime_type).startsWith('image/') ? 'image' : 'file',
    filename: a.name, mime: a.mime_type, name: a.name, file_name: a.name, mime_type: a.mime_type, size: a.size,
    url: `${origin}/files/${a.id}/${encodeURIComponent(a.name)}`,
    // A picture is its own preview here.
    preview_url: String(a.mime_type).startsWith('image/') ? `${origin}/files/${a.id}/${encodeURIComponent(a.name)}` : null,
    uploader_id: a.uploaderId || null,
    uploader: userBrief(state.users.get(a.uploaderId)), created_at: a.created_at,
  };
}

function task(state, t, { full = false, origin = '' } = {}) {
  const p = state.projects.find((x) => x.id === t.projectId);
  const col = p.columns.find((c) => c.id === t.column_id);
  const parent = t.parent_id ? state.tasks.get(t.parent_id) : null;
  let childrenCount = 0;
  let childrenDone = 0;
  for (const other of state.childrenOf(t.id)) {
    childrenCount += 1;
    const oc = p.columns.find((c) => c.id === other.column_id);
    if (oc && oc.is_done) childrenDone += 1;
  }
  const out = {
    id: t.id, title: t.title, body: t.body, body_doc: t.body_doc, excerpt: t.excerpt,
    column_id: t.column_id, parent_id: t.parent_id,
    parent: parent ? { id: parent.id, title: parent.title, column_id: parent.column_id } : null,
    children_count: childrenCount, children_done_count: childrenDone,
    waiting_count: t.dependencyIds.length, agent_waiting: null,
    column: full && col ? column(state, col) : null,
    attributes: t.attributeIds.map((id) => p.taskTypes.find((x) => x.id === id)).filter(Boolean).map(taskType),
    assignees: t.assigneeIds.map((id) => userBrief(state.users.get(id))).filter(Boolean),
    creator: userBrief(state.users.get(t.creatorId)),
    comments_count: t.comments.length,
    cover_url: t.cover_url, rank: t.rank, priority: t.priority,
    start_date: t.start_date, end_date: t.end_date, start_time: t.start_time, end_time: t.end_time,
    created_at: t.created_at, updated_at: t.updated_at,
  };
  if (full) {
    out.comments = t.comments.map((c) => comment(state, c));
    out.attachments = t.attachmentIds.map((id) => attachment(state, state.attachments.get(id), origin));
    out.pull_requests = t.pullRequests;
    out.reactions = [];
  }
  return out;
}

function activity(state, e) {
  const p = state.projects.find((x) => x.id === e.projectId);
  const subject = e.subject_type === 'task' ? state.tasks.get(e.subject_id) : null;
  return {
    id: e.id, batch_id: e.batch_id, reverts_event_id: e.reverts_event_id, is_revertible: e.is_revertible,
    verb: e.verb, field: e.field, old_value: e.old_value, new_value: e.new_value, payload: e.payload || null,
    subject_type: e.subject_type, subject_id: e.subject_id, subject_label: e.subject_label,
    subject_deleted: subject ? subject.deleted : false,
    reverted_by: e.reverted_by ? { id: e.reverted_by.id, batch_id: e.reverted_by.batch_id, actor: userBrief(state.users.get(e.reverted_by.actorId)), created_at: e.reverted_by.created_at } : null,
    project: p ? projectBrief(p) : null, actor: userBrief(state.users.get(e.actorId)), created_at: e.created_at,
  };
}

module.exports = { ABILITIES, roleAbilities, userBrief, memberOf, column, taskType, project, projectBrief, comment, attachment, task, activity };
