# The commands people type. Each one installs what is missing first, then builds what it needs.
#   make report   the report of the built-in sample data in out/Quorvel.pdf
#   make test     every test, on a build with AddressSanitizer and UndefinedBehaviorSanitizer
#   make check    the unit tests alone (ctest label "unit": no child process, server or window)
#   make gui      the desktop window
#   make bench    synthetic domains of 1,000 / 10,000 / 100,000 accounts, timed on a release build,
#                 and collecting 10,000 users from a test domain controller against ldapsearch
#   make package  the .deb
#   make format   clang-format over the sources

JOBS      ?= $(shell nproc)
RELEASE   := build/release
TESTBUILD := build/test
WERROR    := $(if $(QUORVEL_WERROR),-DQUORVEL_WERROR=$(QUORVEL_WERROR),)
SOURCES    = $(shell git ls-files -co --exclude-standard -- 'src/*.cpp' 'src/*.h' 'tests/*.cpp' 'tests/*.h' 'bench/*.cpp' 'bench/*.h' 2>/dev/null)

.PHONY: deps release report testbuild test check gui bench package format check-format clean

deps:
	@scripts/install-deps

release: deps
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

bench: release
	$(RELEASE)/bench/quorvel-bench
	$(RELEASE)/bench/quorvel-ldap-bench

package: release
	cd $(RELEASE) && cpack -G DEB

format:
	clang-format -i $(SOURCES)

check-format:
	@clang-format --dry-run --Werror $(SOURCES)

clean:
	rm -rf build out
