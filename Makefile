# Thin wrapper over CMake so a fresh machine needs only `make run` or `make test`.
BUILD ?= build
JOBS ?= $(shell nproc)
CMAKE_FLAGS ?= -DCMAKE_BUILD_TYPE=RelWithDebInfo

.PHONY: all deps build run test clean

all: build

deps:
	scripts/install-deps

build: deps
	cmake -S . -B $(BUILD) $(CMAKE_FLAGS)
	cmake --build $(BUILD) -j $(JOBS)

# The program on the built-in simulated device unless RIDODI_DEVICE says otherwise.
run: build
	RIDODI_DEVICE=$${RIDODI_DEVICE:-sim} $(BUILD)/rampgen

test: build
	cd $(BUILD) && ctest --output-on-failure -j $(JOBS)

clean:
	rm -rf $(BUILD)
