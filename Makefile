# The commands people type. Each one installs what is missing first, then builds what it needs.
#   make report   the report of the built-in sample data in out/Quorvel.pdf
#   make test     every test, on a build with AddressSanitizer and UndefinedBehaviorSanitizer
#   make check    the unit tests alone (ctest label "unit": no child process, server or window)
#   make gui      the desktop window
#   make bench    synthetic domains of 1,000 / 10,000 / 100,000 accounts, each timed on one core
#                 and on four of a release build, and the hostile-input cases on one core
#                 (BENCH_SIZES=1000,1000000 for other sizes, BENCH_DOMAINS=distinct for one domain,
#                 BENCH_CORES=1 for one core alone, BENCH_CPU= to run unpinned), and
#                 collecting 10,000 users from a test domain controller against ldapsearch
#   make fuzz     each libFuzzer target of tests/fuzz for FUZZ_SECONDS (default 60), built with
#                 clang, AddressSanitizer and UndefinedBehaviorSanitizer in build/fuzz
#   make package  the .deb
#   make format   clang-format over the sources
#   make windows          quorvel.exe, quorvel-report.exe and the tests, cross-built with MinGW-w64
#   make windows-test     those tests under Wine, in a fresh Wine prefix of build/windows
#   make windows-package  the NSIS installer build/windows/Quorvel-<version>-setup.exe

JOBS      ?= $(shell nproc)
RELEASE   := build/release
TESTBUILD := build/test
FUZZBUILD := build/fuzz
FUZZ_SECONDS ?= 60
FUZZ_TARGETS ?= records images settings mail
WERROR    := $(if $(QUORVEL_WERROR),-DQUORVEL_WERROR=$(QUORVEL_WERROR),)
BENCH_SIZES   ?= 1000,10000,100000
BENCH_DOMAINS ?= shared,distinct
BENCH_CORES   ?= 1,4
BENCH_CPU     ?= 0-3
BENCH_PIN      = $(if $(BENCH_CPU),$(if $(shell command -v taskset 2>/dev/null),taskset -c $(BENCH_CPU)))
SOURCES    = $(shell git ls-files -co --exclude-standard -- 'src/*.cpp' 'src/*.h' 'tests/*.cpp' 'tests/*.h' 'bench/*.cpp' 'bench/*.h' 2>/dev/null)

.PHONY: deps deps-report deps-package release report testbuild test check gui bench fuzz package format check-format clean

# Each target installs only the set of packages it needs (scripts/install-deps report|package|test).
deps:
	@scripts/install-deps test

deps-report:
	@scripts/install-deps report

deps-package:
	@scripts/install-deps package

release: deps-report
	cmake -S . -B $(RELEASE) -G Ninja -DCMAKE_BUILD_TYPE=Release -DQUORVEL_BUILD_TESTS=OFF $(WERROR) >/dev/null
	cmake --build $(RELEASE) -j $(JOBS)

report: release
	mkdir -p out
	cd resources && ../$(RELEASE)/src/cli/quorvel-report --sample --output ../out
	@echo "Report written to out/Quorvel.pdf"

testbuild: deps
	cmake -S . -B $(TESTBUILD) -G Ninja -DCMAKE_BUILD_TYPE=Debug -DQUORVEL_SANITIZE=ON $(WERROR) >/dev/null
	cmake --build $(TESTBUILD) -j $(JOBS)

test: testbuild
	cd $(TESTBUILD) && ctest --output-on-failure -j $(JOBS)

# The other labels run the same way: ctest -L integration | gui | package (in build/test).
check: testbuild
	cd $(TESTBUILD) && ctest --output-on-failure -j $(JOBS) -L unit

gui: release
	cd resources && ../$(RELEASE)/src/shell/quorvel

# The pages of the main window and the About window as PNG in docs/screenshots/, drawn on Qt's
# offscreen platform by the layout test.
.PHONY: screenshots
screenshots: deps
	cmake -S . -B $(TESTBUILD) -G Ninja -DCMAKE_BUILD_TYPE=Debug -DQUORVEL_SANITIZE=ON $(WERROR) >/dev/null
	cmake --build $(TESTBUILD) -j $(JOBS) --target tst_screenshots
	mkdir -p docs/screenshots
	cd $(TESTBUILD) && QUORVEL_SCREENSHOT_DIR=$(CURDIR)/docs/screenshots ctest -R '^tst_screenshots$$' --output-on-failure

bench: deps release
	$(BENCH_PIN) $(RELEASE)/bench/quorvel-bench --sizes $(BENCH_SIZES) --domains $(BENCH_DOMAINS) --cores $(BENCH_CORES)
	$(RELEASE)/bench/quorvel-ldap-bench

# New inputs that widen the coverage collect in build/fuzz/corpus/<target> (the seeds in
# tests/fuzz/corpus stay as they are); a failing input lands in build/fuzz/artifacts/<target>/
# and belongs in tests/fuzz/crashes/<target>/ once the fault is mended.
fuzz: deps
	CC=clang CXX=clang++ cmake -S . -B $(FUZZBUILD) -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo \
	  -DQUORVEL_FUZZ=ON -DQUORVEL_BUILD_TESTS=OFF -DQUORVEL_BUILD_GUI=OFF -DQUORVEL_BUILD_BENCH=OFF \
	  $(WERROR) >/dev/null
	cmake --build $(FUZZBUILD) -j $(JOBS) --target quorvel_fuzzers
	@failed=""; for t in $(FUZZ_TARGETS); do \
	  mkdir -p $(FUZZBUILD)/corpus/$$t $(FUZZBUILD)/artifacts/$$t tests/fuzz/crashes/$$t; \
	  echo "fuzz: $$t for $(FUZZ_SECONDS) s"; \
	  ASAN_OPTIONS=detect_leaks=1 UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1 \
	  $(FUZZBUILD)/tests/fuzz/fuzz_$$t -max_total_time=$(FUZZ_SECONDS) -print_final_stats=1 \
	    -artifact_prefix=$(FUZZBUILD)/artifacts/$$t/ \
	    $$( [ -f tests/fuzz/$$t.dict ] && echo -dict=tests/fuzz/$$t.dict ) \
	    $(FUZZBUILD)/corpus/$$t tests/fuzz/corpus/$$t tests/fuzz/crashes/$$t \
	    > $(FUZZBUILD)/$$t.log 2>&1 || { failed="$$failed $$t"; \
	      grep -E -B2 'ERROR:' $(FUZZBUILD)/$$t.log | grep -v '^INFO' | head -4; \
	      grep -E 'Test unit written' $(FUZZBUILD)/$$t.log; }; \
	  grep -E '^#[0-9]+.*(DONE|pulse|NEW)' $(FUZZBUILD)/$$t.log | tail -1; \
	  grep -E '^stat::(number_of_executed_units|peak_rss_mb)' $(FUZZBUILD)/$$t.log; \
	done; \
	if [ -n "$$failed" ]; then echo "fuzz: failures in$$failed (see $(FUZZBUILD)/<target>.log)"; exit 1; fi

package: deps-package release
	cd $(RELEASE) && cpack -G DEB

# The Windows build: scripts/windows-deps installs the cross toolchain, Wine and NSIS and builds
# Qt and the libraries once into its cache folder (it prints the folder).
WINBUILD := build/windows
.PHONY: windows windows-test windows-package
windows:
	@deps=$$(scripts/windows-deps) && \
	  QUORVEL_WINDOWS_DEPS=$$deps cmake --preset windows-mingw >/dev/null
	cmake --build $(WINBUILD) -j $(JOBS)

# The Linux release build's sample report is the one the Windows build's must equal.
windows-test: windows release
	rm -rf $(WINBUILD)/wine $(WINBUILD)/wine.lock
	cd $(WINBUILD) && ctest --output-on-failure -j $(JOBS) -LE package
	@cat $(WINBUILD)/tests-not-under-wine.txt

# QUORVEL_SCREENSHOT_DIR=docs/screenshots also keeps a picture of the installed window.
windows-package: windows
	cmake --build $(WINBUILD) --target windows-installer
	cd $(WINBUILD) && $(if $(QUORVEL_SCREENSHOT_DIR),QUORVEL_SCREENSHOT_DIR=$(abspath $(QUORVEL_SCREENSHOT_DIR))) \
	  ctest --output-on-failure -L package

format:
	clang-format -i $(SOURCES)

check-format:
	@clang-format --dry-run --Werror $(SOURCES)

clean:
	rm -rf build out
