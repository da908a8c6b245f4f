// The hosted API's official JavaScript client, as pinned in this folder's lock file, runs the account and dive
// record flow against a freshly started local backend: what works with the real service must work here too.
// Usage: node client_flow.mjs <halvane-local-backend program>
import assert from 'node:assert/strict';
import { spawn } from 'node:child_process';
import { randomBytes, randomUUID } from 'node:crypto';
import { mkdtempSync, rmSync } from 'node:fs';
import { tmpdir } from 'node:os';
import path from 'node:path';
import { createInterface } from 'node:readline';
import { setTimeout as sleep } from 'node:timers/promises';

import { createClient, isAuthApiError, isAuthSessionMissingError, isAuthWeakPasswordError } from '@supabase/supabase-js';
import ws from 'ws';

// Short, so that reuse outside the interval needs no long wait; a retry inside it happens at once.
const reuseIntervalSeconds = 2;

async function startBackend(program) {
  const dataDir = mkdtempSync(path.join(tmpdir(), 'halvane-js-client-'));
  const anonKey = 'local-' + randomBytes(24).toString('base64url');
  const backend = spawn(
    program,
    ['--port', '0', '--data-dir', dataDir, '--anon-key', anonKey, '--refresh-token-reuse-interval',
      String(reuseIntervalSeconds)],
    { stdio: ['ignore', 'pipe', 'inherit'] });
  const lines = createInterface({ input: backend.stdout });
  const url = await new Promise((resolve, reject) => {
    const timer = setTimeout(() => reject(new Error('the backend did not start within 20 s')), 20000);
    backend.once('exit', (code) => reject(new Error(`the backend ended at its start (exit ${code})`)));
    lines.on('line', (line) => {
      const match = /^listening on (http:\/\/127\.0\.0\.1:\d+)$/.exec(line);
      if (match) {
        clearTimeout(timer);
        resolve(match[1]);
      }
    });
  });
  backend.removeAllListeners('exit');
  const stop = async () => {
    if (backend.exitCode === null) {
      const ended = new Promise((resolve) => backend.once('exit', resolve));
      backend.kill('SIGTERM');
      await ended;
    }
    rmSync(dataDir, { recursive: true, force: true });
  };
  return { url, anonKey, stop };
}

let passed = 0;
async function step(name, body) {
  try {
    await body();
    passed += 1;
    console.log(`ok - ${name}`);
  } catch (error) {
    console.log(`not ok - ${name}`);
    throw error;
  }
}

function diveRecord(userId) {
  const ended = new Date();
  const started = new Date(ended.getTime() - 25 * 60 * 1000);
  // The app writes UTC without a zone designator, with milliseconds.
  const local = (date) => date.toISOString().replace('Z', '');
  return {
    id: randomUUID(),
    user_id: userId,
    started_at: local(started),
    ended_at: local(ended),
    duration_seconds: 1500,
    anchor_text: 'Write the report',
    distractions_blocked: 3,
    blocked_apps: ['Slack'],
    blocked_sites: ['reddit.com'],
    tasks_completed: 1,
    tasks_total: 2,
    drift_count: 0,
    steps_completed: 2,
    total_steps: 4,
  };
}

async function run(backend) {
  const client = () =>
    createClient(backend.url, backend.anonKey, {
      auth: { persistSession: false, autoRefreshToken: false, detectSessionInUrl: false },
      // Node before 22 has no WebSocket of its own; the realtime part is built, though never used here.
      realtime: { transport: ws },
    });
  const ann = client();
  const bob = client();
  const annEmail = 'ann@example.org';
  const password = 'correct horse 1';
  let annId;
  let bobId;

  await step('sign-up gives a session', async () => {
    const { data, error } = await ann.auth.signUp({ email: annEmail, password });
    assert.equal(error, null);
    assert.ok(data.session?.access_token);
    assert.equal(data.user.email, annEmail);
    annId = data.user.id;
    const other = await bob.auth.signUp({ email: 'bob@example.org', password });
    assert.equal(other.error, null);
    bobId = other.data.user.id;
  });

  await step('sign-in with the password', async () => {
    const { data, error } = await ann.auth.signInWithPassword({ email: annEmail, password });
    assert.equal(error, null);
    assert.equal(data.user.id, annId);
    const { data: got } = await ann.auth.getUser();
    assert.equal(got.user.id, annId);
  });

  await step('a wrong password is invalid_credentials', async () => {
    const { data, error } = await client().auth.signInWithPassword({ email: annEmail, password: 'not it 42' });
    assert.ok(isAuthApiError(error), String(error));
    assert.equal(error.code, 'invalid_credentials');
    assert.equal(error.status, 400);
    assert.equal(data.session, null);
  });

  await step('a weak password is an AuthWeakPasswordError', async () => {
    const { error } = await client().auth.signUp({ email: 'carl@example.org', password: '12345' });
    assert.ok(isAuthWeakPasswordError(error), String(error));
    assert.equal(error.name, 'AuthWeakPasswordError');
    assert.deepEqual(error.reasons, ['length']);
  });

  await step('a second sign-up of an address is user_already_exists', async () => {
    const { error } = await client().auth.signUp({ email: annEmail, password: 'another one 7' });
    assert.ok(isAuthApiError(error), String(error));
    assert.equal(error.code, 'user_already_exists');
  });

  await step('a dive record is stored and .select().single() gives it back as an object', async () => {
    const record = diveRecord(annId);
    const { data, error } = await ann.from('focus_sessions').insert(record).select().single();
    assert.equal(error, null);
    assert.ok(data && !Array.isArray(data) && typeof data === 'object', JSON.stringify(data));
    assert.equal(data.id, record.id);
    assert.equal(data.user_id, annId);
    assert.equal(data.duration_seconds, 1500);
    const plain = await ann.from('focus_sessions').insert(diveRecord(annId));
    assert.equal(plain.error, null);
    assert.equal(plain.status, 201);
  });

  await step("another user's row is refused", async () => {
    const { error, status } = await ann.from('focus_sessions').insert(diveRecord(bobId));
    assert.equal(status, 403);
    assert.equal(error.code, '42501');
  });

  let first;
  let second;
  await step('a refresh retried within the reuse interval keeps the user signed in', async () => {
    ({ data: { session: first } } = await ann.auth.getSession());
    const refreshed = await ann.auth.refreshSession();
    assert.equal(refreshed.error, null);
    second = refreshed.data.session;
    assert.notEqual(second.refresh_token, first.refresh_token);
    // The answer was lost: the client tries again with the token it still holds.
    const retried = await ann.auth.refreshSession({ refresh_token: first.refresh_token });
    assert.equal(retried.error, null);
    assert.equal(retried.data.session.refresh_token, second.refresh_token);
    assert.notEqual(retried.data.session.access_token, second.access_token);
    const { data, error } = await ann.auth.getUser();
    assert.equal(error, null);
    assert.equal(data.user.id, annId);
  });

  await step('a refresh token reused outside the interval ends the session', async () => {
    await sleep((reuseIntervalSeconds + 0.5) * 1000);
    const reused = await client().auth.refreshSession({ refresh_token: first.refresh_token });
    assert.ok(isAuthApiError(reused.error), String(reused.error));
    assert.equal(reused.error.code, 'refresh_token_already_used');
    // The client reads the service's session_not_found as a missing session.
    const { error } = await client().auth.getUser(second.access_token);
    assert.ok(isAuthSessionMissingError(error), String(error));
    const next = await client().auth.refreshSession({ refresh_token: second.refresh_token });
    assert.ok(isAuthApiError(next.error), String(next.error));
  });

  let signedOut;
  await step('sign-out ends the session', async () => {
    const signIn = await ann.auth.signInWithPassword({ email: annEmail, password });
    assert.equal(signIn.error, null);
    signedOut = signIn.data.session;
    const { error } = await ann.auth.signOut();
    assert.equal(error, null);
    const { data } = await ann.auth.getSession();
    assert.equal(data.session, null);
  });

  await step('a signed-out session is missing', async () => {
    const { error } = await ann.auth.getUser();
    assert.ok(isAuthSessionMissingError(error), String(error));
    const revoked = await client().auth.getUser(signedOut.access_token);
    assert.ok(isAuthSessionMissingError(revoked.error), String(revoked.error));
    const refresh = await client().auth.refreshSession({ refresh_token: signedOut.refresh_token });
    assert.ok(isAuthApiError(refresh.error), String(refresh.error));
    assert.equal(refresh.error.code, 'refresh_token_not_found');
  });
}

const backend = await startBackend(process.argv[2]);
let failed = false;
try {
  await run(backend);
} catch (error) {
  failed = true;
  console.error(error);
} finally {
  await backend.stop();
}
console.log(failed ? `failed after ${passed} steps` : `all ${passed} steps passed`);
process.exit(failed ? 1 : 0);
