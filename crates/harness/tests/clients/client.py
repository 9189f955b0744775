"""What the client checks share: running a client, skipping when it is not
installed (ctest's SKIP_RETURN_CODE 77) except under CI, where a missing
client is a failure, and reporting a mismatch."""

import os
import subprocess
import sys

SKIPPED = 77


def missing(what):
    """Ends the check: skipped, or failed under CI=true."""
    if os.environ.get("CI") == "true":
        sys.exit(f"FAIL: {what} is not installed, and CI needs it")
    print(f"SKIP: {what} is not installed")
    sys.exit(SKIPPED)


def run(command, cwd=None, env=None):
    """Runs `command`; returns (exit status, standard output and error together)."""
    merged = dict(os.environ)
    merged.update(env or {})
    result = subprocess.run(command, cwd=cwd, env=merged, stdout=subprocess.PIPE, stderr=subprocess.STDOUT,
                            text=True, timeout=120)
    return result.returncode, result.stdout


class Checks:
    """Collects failed expectations, so one run shows all of them."""

    def __init__(self):
        self.failures = []

    def expect(self, condition, message, output=""):
        if not condition:
            self.failures.append(message + ("\n--- client output:\n" + output if output else ""))

    def finish(self):
        for failure in self.failures:
            print("FAIL:", failure)
        sys.exit(1 if self.failures else 0)
