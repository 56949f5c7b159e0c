#!/usr/bin/env bash
# The end-to-end tests run side by side on the machine's loopback, each on its
# own block of addresses 127.0.N.x; two tests in one block take each other's
# port 80. Fails, naming them, when a block is used by more than one test.
set -u
cd "$(dirname "$0")"
status=0
for block in $(grep -oh '127\.0\.[0-9]*\.' ./*_test.sh | sort -u); do
  users=$(grep -l -F "$block" ./*_test.sh | xargs -n1 basename)
  if [ "$(wc -l <<<"$users")" -gt 1 ]; then
    echo "FAIL: addresses ${block}x are used by more than one test: $(tr '\n' ' ' <<<"$users")"
    status=1
  fi
done
[ "$status" = 0 ] && echo "PASS"
exit "$status"
