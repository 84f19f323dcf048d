"""The installed launcher passes desktop-file-validate and runs the executable where it was installed.

usage: launcher_test.py <cmake> <build folder> <application identifier>
"""

import os
import subprocess
import sys
import tempfile

# Prefix folder name, and the Exec= value expected under it ({base}: a temporary folder whose name
# holds no reserved character). No backslash: CMake's install takes it for a path separator.
CASES = [
    ("plain", "{base}/plain/lib/ovra/ovra"),
    ("with space 100%", '"{base}/with space 100%%/lib/ovra/ovra"'),
    ('quote" dollar$', '"{base}/quote\\\\" dollar\\\\$/lib/ovra/ovra"'),
]


def exec_value(launcher):
    with open(launcher, encoding="utf-8") as entry:
        values = [line[len("Exec="):].rstrip("\n") for line in entry if line.startswith("Exec=")]
    if len(values) != 1:
        raise AssertionError(f"{len(values)} Exec= lines in {launcher}")
    return values[0]


def main():
    cmake, build, identifier = sys.argv[1], sys.argv[2], sys.argv[3]
    failures = []
    with tempfile.TemporaryDirectory() as base:
        for name, expected in CASES:
            prefix = os.path.join(base, name)
            subprocess.run([cmake, "--install", build, "--prefix", prefix], check=True, stdout=subprocess.DEVNULL)
            launcher = os.path.join(prefix, "share", "applications", identifier + ".desktop")
            validation = subprocess.run(["desktop-file-validate", launcher], capture_output=True, text=True)
            if validation.returncode != 0:
                failures.append(f"{name!r}: desktop-file-validate refused it:\n{validation.stdout}{validation.stderr}")
            value = exec_value(launcher)
            if value != expected.format(base=base):
                failures.append(f"{name!r}: Exec={value}, expected Exec={expected.format(base=base)}")
            if not os.access(os.path.join(prefix, "lib", "ovra", "ovra"), os.X_OK):
                failures.append(f"{name!r}: no executable installed at lib/ovra/ovra")
    for failure in failures:
        print("FAIL:", failure, file=sys.stderr)
    print(f"{len(CASES)} prefixes, {len(failures)} failures")
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main())
