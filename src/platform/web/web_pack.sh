#!/usr/bin/env bash
# The page's packed files, for web.cmake:
#
#   web_pack.sh data DATA_FOLDER ARCHIVE
#       the game's data files as one tar archive packed with gzip (zopfli where installed,
#       which packs a few per cent smaller), the same bytes for the same files every time
#   web_pack.sh finish PAGE_FOLDER WORKER_TEMPLATE
#       the worker that keeps the page's files, named by a digest of them all, then a .gz copy
#       (and .br where brotli is installed) beside each file a server may send compressed
set -euo pipefail

pack() {  # pack FILE OUT: gzip, as small as the tools at hand make it
    if command -v zopfli > /dev/null; then
        zopfli --gzip -c "$1" > "$2"
    else
        gzip -9 -n -c "$1" > "$2"
    fi
}

case "${1:-}" in
    data)
        folder=$2
        archive=$3
        work=$(mktemp -d)
        trap 'rm -rf "$work"' EXIT
        (cd "$folder" && find . -maxdepth 1 -type f -printf '%f\n' | LC_ALL=C sort) > "$work/names"
        tar --format=ustar --mtime=@0 --owner=0 --group=0 --numeric-owner --mode=0644 \
            -C "$folder" -cf "$work/data.tar" -T "$work/names"
        pack "$work/data.tar" "$work/data.tar.gz"
        mv "$work/data.tar.gz" "$archive"
        ;;
    finish)
        page=$2
        template=$3
        cd "$page"
        rm -f -- *.gz.gz *.br *.gz.br vorna.data  # (the data file of earlier builds)
        # Every file the page loads; the worker itself is checked by the browser.
        names=(index.html vorna.js vorna.wasm vorna-data.tar.gz vorna.webmanifest icon-192.png
            icon-512.png icon-maskable-512.png icon-touch-180.png)
        list=""
        for name in "${names[@]}"; do
            digest=\"$(sha256sum "$name" | cut -d' ' -f1)\"
            # A host may send the packed data with Content-Encoding: the browser unpacks it.
            if [ "$name" = vorna-data.tar.gz ]; then
                digest+=", \"$(gzip -dc "$name" | sha256sum | cut -d' ' -f1)\""
            fi
            list+="${list:+, }[\"$name\", $digest]"
        done
        build=$(printf '%s' "$list" | sha256sum | cut -c1-16)
        sed -e "s/@BUILD@/$build/" -e "s|@FILES@|[$list]|" "$template" > service_worker.js.new
        mv service_worker.js.new service_worker.js
        # Already packed files gain nothing from a second packing.
        for name in index.html vorna.js vorna.wasm vorna.webmanifest service_worker.js; do
            pack "$name" "$name.gz.new"
            mv "$name.gz.new" "$name.gz"
            if command -v brotli > /dev/null; then
                brotli -q 11 -f -o "$name.br" "$name"
                touch "$name.br"  # brotli gives it the file's time, to the second
            fi
        done
        echo "The page's build: $build"
        ;;
    *)
        echo "usage: $0 data DATA_FOLDER ARCHIVE | finish PAGE_FOLDER WORKER_TEMPLATE" >&2
        exit 2
        ;;
esac
