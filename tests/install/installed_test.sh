#!/usr/bin/env bash
# The installed tree: "cmake --install" into a prefix of its own, then one part of what it
# holds checked the way its user meets it.
#   installed_test.sh PART BUILD_DIR SOURCE_DIR INSTALL_SONG
# PART: files hidden_trees desktop mime thumbnailer completion man. Status 77: the part cannot
# be checked on this machine (said why).
set -euo pipefail
part=$1
build=$(realpath "$2")
source=$(realpath "$3")
install_song=$4

work=$(mktemp -d "${TMPDIR:-/tmp}/installed_test_XXXXXX")
trap 'rm -rf "$work"' EXIT
prefix=$work/prefix
cmake --install "$build" --prefix "$prefix" >/dev/null
cd "$work"

fail() {
  echo "FAIL: $*" >&2
  exit 1
}

# "W H" of a PNG file.
png_size() {
  python3 -c 'import struct,sys; d=open(sys.argv[1],"rb").read(24); assert d[:8]==b"\x89PNG\r\n\x1a\n"; print(*struct.unpack(">II", d[16:24]))' "$1"
}

case $part in
files)
  # Everything is where a desktop expects it, and the programs run from there.
  for f in bin/voqbrush bin/fmconv bin/voqtool lib/voqbrush/voqtool-record lib/voqbrush/voqtool-window; do
    [[ -x $prefix/$f ]] || fail "$f is not installed as a program"
  done
  # voqtool's own commands start without the window system and the video encoders, whose
  # libraries only the programs under lib/voqbrush load.
  needed=$(readelf -d "$prefix/bin/voqtool" | grep NEEDED)
  [[ $needed != *libSDL2* && $needed != *libav* ]] || fail "voqtool itself loads: $needed"
  for f in share/man/man1/voqbrush.1.gz share/man/man1/fmconv.1.gz share/man/man1/voqtool.1.gz \
    share/applications/voqbrush.desktop share/mime/packages/voqbrush.xml \
    share/thumbnailers/voqbrush.thumbnailer share/bash-completion/completions/voqtool \
    share/bash-completion/completions/voqbrush share/bash-completion/completions/fmconv \
    share/doc/voqbrush/copyright share/doc/voqbrush/changelog.gz share/voqbrush/voqbrush-icon.voq; do
    [[ -s $prefix/$f ]] || fail "$f is missing or empty"
  done
  for size in 48 128 256; do
    icon=$prefix/share/icons/hicolor/${size}x$size/apps/voqbrush.png
    [[ $(png_size "$icon") == "$size $size" ]] || fail "the $size px icon is $(png_size "$icon")"
  done
  # The icons are the picture kept with the program, drawn by voqtool.
  "$prefix/bin/voqtool" thumbnail "$prefix/share/voqbrush/voqbrush-icon.voq" again.png --square --size 48
  cmp -s again.png "$prefix/share/icons/hicolor/48x48/apps/voqbrush.png" || fail "the icon is not the picture's"
  grep -q "hershey" "$prefix/share/doc/voqbrush/copyright" || fail "the copyright file lacks the fonts' notices"
  ;;

hidden_trees)
  # The installed programs with the build and source trees out of sight (a private mount
  # namespace lays empty folders over them): nothing they need may come from there.
  # As root a mount namespace is enough; a user needs a user namespace of its own too.
  hide=()
  for flags in "-m" "-r -m"; do
    if unshare $flags --propagation private mount -t tmpfs probe "$work" 2>/dev/null; then
      read -ra hide <<<"unshare $flags --propagation private"
      break
    fi
  done
  if ((${#hide[@]} == 0)); then
    echo "skipped: no private mount namespace can be made here (unshare -m, unshare -r -m)" >&2
    exit 77
  fi
  mkdir run
  printf '\r\nI#C>1,4:L>0,0,639,349:E>4,4,0:W>20,100,Text@' > run/pic.voq
  "$install_song" run
  "${hide[@]}" bash -euo pipefail -c '
    prefix=$1 build=$2 source=$3
    mount -t tmpfs hidden "$build"
    [[ -z $(ls -A "$build") ]] || { echo "FAIL: the build tree is not hidden" >&2; exit 1; }
    mount -t tmpfs hidden "$source"
    [[ -z $(ls -A "$source") ]] || { echo "FAIL: the source tree is not hidden" >&2; exit 1; }
    cd run
    export PATH=$prefix/bin:/usr/bin:/bin SDL_AUDIODRIVER=dummy
    voqtool --version
    voqbrush --help
    voqtool render pic.voq
    voqtool thumbnail pic.voq thumb.png --size 64
    voqtool demo -o demo.png
    voqtool convert SONG.MUS BANK.SND -o TOOL.VOQ
    echo 1 | fmconv SONG.MUS BANK.SND >fmconv.out
    # voqtool finds the programs it hands view and record to (their own message, not that
    # they are missing).
    for command in view record; do
      voqtool $command missing.voq 2>handed.err && exit 1
      grep -q "^voqtool $command: cannot read missing.voq" handed.err || { cat handed.err >&2; exit 1; }
    done
  ' hidden "$prefix" "$build" "$source" >out.txt 2>err.txt || fail "an installed program failed: $(cat err.txt)"
  [[ -s err.txt ]] && fail "the installed programs said: $(cat err.txt)"
  grep -qx "voqtool [0-9.]*" out.txt || fail "voqtool --version said: $(cat out.txt)"
  [[ $(png_size run/pic.png) == "640 350" ]] || fail "render wrote $(png_size run/pic.png)"
  [[ $(png_size run/thumb.png) == "64 48" ]] || fail "thumbnail wrote $(png_size run/thumb.png)"
  [[ $(png_size run/demo.png) == "640 480" ]] || fail "demo wrote $(png_size run/demo.png)"
  for voq in run/TOOL.VOQ run/SONG.VOQ; do
    [[ $(head -c 6 "$voq") == "I#N>1," ]] || fail "$voq is no VOQ music file"
  done
  ;;

desktop)
  entry=$prefix/share/applications/voqbrush.desktop
  desktop-file-validate "$entry" || fail "desktop-file-validate refuses the entry"
  grep -qx 'Exec=voqbrush %f' "$entry" || fail "the entry does not start voqbrush with the file"
  grep -qx 'MimeType=text/x-voq;' "$entry" || fail "the entry does not claim VOQ files"
  grep -q '^Categories=Graphics;' "$entry" || fail "the entry is not in Graphics"
  icon=$(sed -n 's/^Icon=//p' "$entry")
  for size in 48 128 256; do
    [[ -f $prefix/share/icons/hicolor/${size}x$size/apps/$icon.png ]] || fail "no $size px icon named $icon"
  done
  ;;

mime)
  xml=$prefix/share/mime/packages/voqbrush.xml
  xmllint --noout "$xml" || fail "the MIME XML is not well formed"
  mkdir -p xdg/mime/packages
  cp "$xml" xdg/mime/packages/
  update-mime-database xdg/mime || fail "update-mime-database refuses the XML"
  # What a file manager sees: gio asks the updated database, by name and by content.
  printf 'I#C>1,4:' > a.voq
  printf 'I#C>1,4:' > B.VOQ
  printf '\r\nI#C>1,4:' > saved
  printf 'I#N>1,0,3,' > song
  printf 'I#C>1,4:' > bare
  printf 'hello\n' > note.txt
  expect=("a.voq text/x-voq" "B.VOQ text/x-voq" "saved text/x-voq" "song text/x-voq" "bare text/plain"
    "note.txt text/plain")
  for e in "${expect[@]}"; do
    read -r file type <<<"$e"
    got=$(XDG_DATA_HOME=$work/xdg XDG_DATA_DIRS=$work/xdg:/usr/share gio info -a standard::content-type "$file" |
      sed -n 's/.*standard::content-type: //p')
    [[ $got == "$type" ]] || fail "$file is taken for $got, not $type"
  done
  ;;

thumbnailer)
  # The Exec line as a file manager runs it: split into words, %i the file, %o the PNG to
  # write, %s the size, %u the file's URI; a name with blanks stays one argument.
  entry=$prefix/share/thumbnailers/voqbrush.thumbnailer
  grep -qx 'MimeType=text/x-voq;' "$entry" || fail "the thumbnailer does not take VOQ files"
  tryexec=$(sed -n 's/^TryExec=//p' "$entry")
  [[ -x $tryexec ]] || fail "TryExec $tryexec is no program"
  read -ra exec_words <<<"$(sed -n 's/^Exec=//p' "$entry")"
  mkdir "my pictures"
  printf '\r\nI#C>1,4:L>0,0,639,349:' > "my pictures/a picture.voq"
  for size in 128 256 1; do
    out="$work/thumb $size.png"
    argv=()
    for w in "${exec_words[@]}"; do
      w=${w//%i/$work/my pictures/a picture.voq}
      w=${w//%u/file://$work/my%20pictures/a%20picture.voq}
      w=${w//%o/$out}
      w=${w//%s/$size}
      argv+=("$w")
    done
    (cd / && env -i PATH=/usr/bin:/bin "${argv[@]}") || fail "the Exec line failed for size $size"
    want="$size $(((size * 3 + 2) / 4))"
    [[ $(png_size "$out") == "$want" ]] || fail "size $size gave $(png_size "$out"), not $want"
  done
  ;;

completion)
  mkdir -p dir/sub
  touch dir/a.voq dir/B.VOQ dir/c.png dir/song.mus dir/bank.SND
  PATH=$prefix/bin:$PATH bash -c '
    source "$1"
    cd dir
    # complete COMMAND-LINE...: the words, the last one being completed; prints the candidates.
    complete_line() {
      COMP_WORDS=("$@")
      COMP_CWORD=$((${#COMP_WORDS[@]} - 1))
      COMPREPLY=()
      local f
      case ${COMP_WORDS[0]} in
        voqtool) f=_voqtool ;;
        voqbrush) f=_voqbrush ;;
        fmconv) f=_fmconv ;;
      esac
      "$f" 2>/dev/null
      printf "%s\n" "${COMPREPLY[@]}" | sort | tr "\n" " "
    }
    check() {
      local want=$1
      shift
      local got
      got=$(complete_line "$@")
      [[ $got == "$want" ]] || { echo "FAIL: \"$*\" completes to \"$got\", not \"$want\"" >&2; exit 1; }
    }
    check "record render " voqtool re
    check "thumbnail trace " voqtool t
    check "--outdir " voqtool render --o
    check "--size --square " voqtool thumbnail --s
    check "B.VOQ a.voq sub/ " voqtool render ""
    check "c.png sub/ " voqtool thumbnail a.voq ""
    check "B.VOQ a.voq sub/ " voqtool thumbnail a.voq --outdir out ""
    check "sub " voqtool render a.voq --outdir ""
    check "song.mus sub/ " voqtool convert ""
    check "bank.SND sub/ " voqtool convert song.mus ""
    check "B.VOQ a.voq sub/ " voqbrush ""
    check "--help " voqbrush --
    check "song.mus sub/ " fmconv ""
    check "bank.SND sub/ " fmconv song.mus ""
  ' completion "$prefix/share/bash-completion/completions/voqtool" || exit 1
  ;;

man)
  # Each page is the program's --help with our own sections, well formed for man.
  for program in voqbrush fmconv voqtool; do
    page=$prefix/share/man/man1/$program.1.gz
    text=$(gzip -dc "$page")
    for section in NAME SYNOPSIS DESCRIPTION EXAMPLES "SEE ALSO"; do
      grep -q "^\.SH \"*$section\"*\$" <<<"$text" || fail "$program's page has no $section section"
    done
    warnings=$(groff -man -ww -z -Tutf8 <<<"$text" 2>&1)
    [[ -z $warnings ]] || fail "$program's page: $warnings"
    first=$({ "$prefix/bin/$program" --help 2>&1 || true; } | head -n 1 | tr -d '\r')
    grep -qF -- "$first" <<<"$text" || fail "$program's page lacks its --help, which begins \"$first\""
  done
  # voqtool's page has a part for every command the program lists, with the command's help.
  text=$(gzip -dc "$prefix/share/man/man1/voqtool.1.gz")
  for command in $("$prefix/bin/voqtool" --help | sed -n 's/^  \([a-z][a-z0-9]*\)  .*/\1/p'); do
    grep -qx "\.SS $command" <<<"$text" || fail "voqtool's page has no part for $command"
    usage=$("$prefix/bin/voqtool" "$command" --help | head -n 1)
    grep -qF -- "$usage" <<<"$text" || fail "voqtool's page lacks \"$usage\""
  done
  ;;

*)
  fail "no part $part"
  ;;
esac
