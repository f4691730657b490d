#!/usr/bin/env bash
# Cross-builds Tavrion (library, executable, tests, fuzz replayers and benchmarks) for the handheld's
# Debian armel architecture and runs the tests under qemu-arm; the benchmarks are only built (run them by
# hand under qemu-arm, whose ratios of like work are indicative). The armel sysroot is made once per
# machine from Debian's packages and kept in the user's cache, keyed by the package list.
# Usage: scripts/build-armel.sh [build dir, default build-armel]
set -euo pipefail
cd "$(dirname "$0")/.."

build_dir=${1:-build-armel}
suite=bookworm
# The -dev packages the build needs; debootstrap adds their run-time dependencies.
sysroot_packages=(libsdl1.2-dev zlib1g-dev libminizip-dev libmad0-dev libvorbisidec-dev libgtest-dev libgmock-dev
	libbenchmark-dev)

bash scripts/install-deps.sh armel

# --- the sysroot -------------------------------------------------------------------------------
package_list=$(IFS=,; echo "${sysroot_packages[*]}")
key=$(printf '%s\n' "armel" "$suite" "$package_list" | sha256sum | cut -c1-16)
cache_root=${XDG_CACHE_HOME:-$HOME/.cache}/tavrion-armel-sysroot
sysroot=$cache_root/$key

if [ ! -f "$sysroot/.complete" ]; then
	echo "== armel sysroot: fetching $package_list ($suite) =="
	# debootstrap needs root, and lives in /usr/sbin, which a normal user's PATH often lacks. What it
	# unpacks then belongs to root, so it is removed the same way.
	sudo=""
	[ "$(id -u)" -ne 0 ] && sudo="sudo"
	debootstrap=$(PATH="$PATH:/usr/sbin:/sbin" command -v debootstrap || true)
	if [ -z "$debootstrap" ]; then
		echo "armel sysroot: debootstrap not found (scripts/install-deps.sh armel installs it)" >&2
		exit 1
	fi
	mkdir -p "$cache_root"
	work=$(mktemp -d "$cache_root/.make-XXXXXX")
	trap '$sudo rm -rf "$work"' EXIT
	# --foreign only downloads and unpacks the base; the packages it fetched are all we use.
	if ! $sudo "$debootstrap" --arch=armel --variant=minbase --foreign --include="$package_list" \
		"$suite" "$work/bootstrap" >"$work/debootstrap.log" 2>&1; then
		tail -n 30 "$work/debootstrap.log" >&2
		echo "armel sysroot: debootstrap failed" >&2
		exit 1
	fi
	mkdir "$work/sysroot"
	for deb in "$work"/bootstrap/var/cache/apt/archives/*.deb; do
		dpkg-deb -x "$deb" "$work/sysroot"
	done
	# Some libraries' .so development links are absolute (/lib/...); make them point into the sysroot.
	find "$work/sysroot" -type l -lname '/*' | while read -r link; do
		target=$(readlink "$link")
		case "$target" in
		/lib/* | /usr/lib/*)
			ln -sfn "$(realpath -m --relative-to="$(dirname "$link")" "$work/sysroot$target")" "$link" ;;
		esac
	done
	printf '%s\n' "${sysroot_packages[@]}" >"$work/sysroot/.packages"
	touch "$work/sysroot/.complete"
	rm -rf "$sysroot"
	mv "$work/sysroot" "$sysroot"
	$sudo rm -rf "$work"
	trap - EXIT
fi
echo "== armel sysroot: $sysroot =="

# --- build and test -----------------------------------------------------------------------------
jobs=$(nproc)
echo "== build: armel =="
cmake -S . -B "$build_dir" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo \
	-DCMAKE_TOOLCHAIN_FILE="$PWD/cmake/armel-toolchain.cmake" -DTAVRION_ARMEL_SYSROOT="$sysroot" \
	-DTAVRION_BENCHMARKS=ON >/dev/null
cmake --build "$build_dir" -j "$jobs"

echo "== test: armel under qemu-arm =="
export SDL_VIDEODRIVER=dummy SDL_AUDIODRIVER=dummy TAVRION_EMULATED=1
ctest --test-dir "$build_dir" -j "$jobs" --output-on-failure --timeout 600
