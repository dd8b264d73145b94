import { make_profile, start_program } from './harness.mjs';
const profile = make_profile('kestova-probe-');
const t = Date.now();
try { await start_program({ binary: '/bin/false', profile }); console.log('STARTED?!'); } catch (e) { console.log('FAILED AS EXPECTED after', Date.now() - t, String(e.message).slice(0, 600)); }
