'use strict';
// A project's code repository as its settings page sees it: the state (the connected repository,
// if any, and which ways of connecting the user may use), the SSH remote with the branch and the
// Git author, a generated access key and the disconnection. The GitHub App side is made in the
// web application and never here; a test can set it with `p.repository = { full_name, ... }`.
//
// Who may: a member whose role grants "repository_github" or "repository_ssh" reads the state;
// the remote and the key need "repository_ssh"; disconnecting needs the ability of the way the
// repository is connected.

const crypto = require('crypto');
const views = require('./views');
const { Check, forbidden } = require('./http');
const { nowIso } = require('./store');

// What Git accepts as an SSH remote: "user@host:path" or "ssh://[user@]host[:port]/path".
const SSH_REMOTE = /^(?:[A-Za-z0-9._-]+@[A-Za-z0-9.-]+:[^\s:][^\s]*|ssh:\/\/(?:[A-Za-z0-9._-]+@)?[A-Za-z0-9.-]+(?::\d{1,5})?\/[^\s]+)$/;
const EMAIL = /^[^\s@]+@[^\s@]+\.[^\s@]+$/;

function may(ctx, p, ability) {
  const m = views.memberOf(p, ctx.user.id);
  return !!(m && views.roleAbilities(m.role)[ability] === true);
}

function githubConnected(r) {
  return !!(r && r.full_name && !r.clone_url);
}

function stateOf(ctx, p) {
  const github = may(ctx, p, 'repository_github');
  const ssh = may(ctx, p, 'repository_ssh');
  if (!github && !ssh) throw forbidden();
  const r = p.repository || null;
  const out = { github_configured: true, can_connect: github || ssh, can_connect_github: github, can_connect_ssh: ssh };
  if (r) {
    out.repository = { id: r.id };
    for (const key of ['full_name', 'default_branch', 'is_private', 'html_url', 'clone_url', 'ssh_public_key', 'git_author_name', 'git_author_email', 'connected_at']) {
      if (r[key] !== undefined && r[key] !== null) out.repository[key] = r[key];
    }
  }
  return out;
}

function repositoryOf(ctx, p) {
  if (!p.repository) p.repository = { id: ctx.state.newId(), connected_at: nowIso() };
  return p.repository;
}

function repositoryRoutes(r) {
  r.add('GET', '/p/:project/repository', (ctx) => stateOf(ctx, ctx.project()));

  r.add('DELETE', '/p/:project/repository', (ctx) => {
    const p = ctx.project();
    const way = githubConnected(p.repository) ? 'repository_github' : 'repository_ssh';
    if (!may(ctx, p, way)) throw forbidden();
    p.repository = null;
    return { status: 204, body: null };
  });

  // A new key replaces the old one; only its public half is ever shown.
  r.add('POST', '/p/:project/repository/key', (ctx) => {
    const p = ctx.project();
    if (!may(ctx, p, 'repository_ssh')) throw forbidden();
    const repo = repositoryOf(ctx, p);
    repo.ssh_public_key = `ssh-ed25519 AAAAC3NzaC1lZDI1NTE5AAAAI${crypto.randomBytes(24).toString('base64')} vuro-${p.slug}`;
    return stateOf(ctx, p);
  });

  // The remote is required; the branch and the author are kept when left out, and a repository
  // without a branch works on "main".
  r.add('PATCH', '/p/:project/repository/remote', (ctx) => {
    const p = ctx.project();
    if (!may(ctx, p, 'repository_ssh')) throw forbidden();
    const check = new Check(ctx.body);
    const remote = check.string('clone_url', { required: true, max: 2000 });
    const branch = check.string('default_branch', { max: 255 });
    const name = check.string('git_author_name', { max: 255 });
    const email = check.string('git_author_email', { max: 255 });
    if (typeof remote === 'string' && !SSH_REMOTE.test(remote)) check.fail('clone_url', 'The remote must be an SSH address such as git@host:team/project.git.');
    if (typeof email === 'string' && !EMAIL.test(email)) check.fail('git_author_email', 'The git author email field must be a valid email address.');
    check.done();
    const repo = repositoryOf(ctx, p);
    repo.clone_url = remote;
    if (branch !== undefined) repo.default_branch = branch;
    else if (!repo.default_branch) repo.default_branch = 'main';
    if (name !== undefined) repo.git_author_name = name;
    if (email !== undefined) repo.git_author_email = email;
    return stateOf(ctx, p);
  });
}

module.exports = { repositoryRoutes };
