// A private sshd on 127.0.0.1 for the SSH scan, run by the remote tests' own script: it makes the host keys,
// a client key and the non-root test account, and stops sshd by the PID in its PID file when its command ends.
// Our command prints the variables and then waits for standard input to close, so sshd lives exactly as long as
// the handle below (or this process: its end closes the pipe too).
import { spawn } from 'node:child_process';
import { fileURLToPath } from 'node:url';

const with_sshd = fileURLToPath(new URL('../../../app/src/remote/tests/with_sshd.sh', import.meta.url));
const WAIT_FOR_STDIN = 'env | grep "^KESTOVA_TEST_"; echo ready; exec cat >/dev/null';

export function start_private_sshd() {
  const child = spawn('bash', [with_sshd, 'bash', '-c', WAIT_FOR_STDIN], { stdio: ['pipe', 'pipe', 'inherit'] });
  const ended = new Promise((resolve) => child.on('exit', (code) => resolve(code)));
  return new Promise((resolve, reject) => {
    let output = '';
    child.stdout.on('data', (chunk) => {
      output += chunk;
      if (!output.includes('\nready\n')) return;
      const vars = Object.fromEntries(output.split('\n').filter((line) => line.includes('=')).map((line) => {
        const at = line.indexOf('=');
        return [line.slice(0, at), line.slice(at + 1)];
      }));
      resolve({
        host: vars.KESTOVA_TEST_SSH_HOST,
        port: Number(vars.KESTOVA_TEST_SSH_PORT),
        user: vars.KESTOVA_TEST_SSH_USER,
        key: vars.KESTOVA_TEST_SSH_KEY,
        dir: vars.KESTOVA_TEST_SSHD_DIR,
        async stop() {
          child.stdin.end();
          await ended;
        },
      });
    });
    ended.then((code) => reject(new Error(`with_sshd.sh ended with ${code} before sshd was ready`)));
  });
}
