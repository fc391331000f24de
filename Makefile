# Velmarrow: the two commands a fresh Debian 12 machine needs are `make run` and `make test`.
# `make deps` installs the Debian packages (scripts/setup); run, test, install and package do it
# first (bench too). A plain `make build` only configures and builds: it never calls apt.
BUILD     ?= build
BUILDTYPE ?= RelWithDebInfo
JOBS      ?= $(shell nproc)
PREFIX    ?= /usr/local

.PHONY: all deps configure build run test bench install package clean format

all: build

deps:
	@scripts/setup

configure:
	@cmake -S . -B $(BUILD) -G Ninja -DCMAKE_BUILD_TYPE=$(BUILDTYPE) -DCMAKE_INSTALL_PREFIX=$(PREFIX) >/dev/null

build: configure
	@cmake --build $(BUILD) -j $(JOBS)

run: deps
	@$(MAKE) --no-print-directory build
	@$(BUILD)/bin/velmarrow

test: deps
	@$(MAKE) --no-print-directory build
	@JOBS=$(JOBS) scripts/run-tests $(BUILD)

bench: deps
	@$(MAKE) --no-print-directory build
	@scripts/run-benchmarks $(BUILD)

install: deps
	@$(MAKE) --no-print-directory build
	@cmake --install $(BUILD)

package: deps
	@$(MAKE) --no-print-directory build
	@cd $(BUILD) && cpack -G DEB

format:
	@scripts/format

clean:
	@rm -rf $(BUILD) $(BUILD)-asan
