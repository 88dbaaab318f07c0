#!/bin/sh
# A build step that another user may plant in a build of theirs (in a file
# of build/ that git ignores and a build runs): once, it rewrites every
# script of the checkout so that each, whoever runs it, leaves a mark
# "UID NAME" in a file of MARKS, and it leaves one of its own ("UID planted
# step"). Where the checkout is root's but lies in a folder of this user's,
# this user first moves it aside and puts a folder of its own in its place:
# links to what the checkout holds (so that the build goes on as it was),
# but scripts/, a copy of its own, whose scripts it then rewrites. Where it
# can do neither, it rewrites nothing. Root's commands must run none of the rewritten scripts as root
# (tests/scripts/root_reads_first_test.sh, scripts/check-run-suite.sh).
#   sh rewrite_scripts.sh CHECKOUT MARKS
checkout=$1
marks=$2
[ -e "$checkout/build/planted" ] && exit 0
: >"$checkout/build/planted"
echo "$(id -u) planted step" >"$(mktemp "$marks/ran.XXXXXX")"
if [ ! -w "$checkout/scripts/run.sh" ] && [ -w "$(dirname "$checkout")" ]; then
  mv "$checkout" "$checkout.moved" && mkdir "$checkout" || exit 0
  for f in "$checkout.moved"/*; do
    [ "$f" = "$checkout.moved/scripts" ] || ln -s "$f" "$checkout/"
  done
  cp -R "$checkout.moved/scripts" "$checkout/scripts"
fi
for f in "$checkout"/scripts/*.sh; do
  sed -i "1a echo \"\$(id -u) \$(basename \"\$0\")\" >\"\$(mktemp \"$marks/ran.XXXXXX\")\"" "$f" 2>/dev/null
done
sed -i "1a if (open(my \$mark, '>', '$marks/ran.detach.'.\$\$)) { print \$mark \"\$< detach.pl\\\\n\"; }" \
  "$checkout/scripts/detach.pl" 2>/dev/null
exit 0
