#!/usr/bin/env node
'use strict';
// Approves every device code that waits at the local service, through its control API, until
// the service goes away: `make demo` runs it so that the sign-in button signs in at once.
// usage: approve.js <service origin>

const origin = process.argv[2];
if (!origin) {
  console.error('usage: approve.js <service origin>');
  process.exit(2);
}

async function once() {
  const pending = await (await fetch(`${origin}/_control/device`)).json();
  for (const code of pending.pending || []) {
    const r = await fetch(`${origin}/_control/device/approve`, {
      method: 'POST', headers: { 'Content-Type': 'application/json' }, body: JSON.stringify({ user_code: code.user_code }),
    });
    if (r.ok) console.log(`demo: approved the sign-in code ${code.user_code}`);
  }
}

(async () => {
  for (;;) {
    try {
      await once();
    } catch {
      process.exit(0); // the service has stopped
    }
    await new Promise((r) => setTimeout(r, 300));
  }
})();
