# Convenience wrapper around CMake. `make` builds ./varn (or ./$(EXE)),
# `make run` starts it, `make test` builds and runs every test.
EXE ?= varn
BUILD ?= build
JOBS ?= $(shell nproc 2>/dev/null || echo 2)
CMAKE_FLAGS ?=
CTEST_FLAGS ?=

ifneq ($(CXX),)
ifneq ($(origin CXX),default)
CMAKE_FLAGS += -DCMAKE_CXX_COMPILER=$(CXX)
endif
endif

.PHONY: all configure run test unit clean

all: configure
	cmake --build $(BUILD) --target varn -j $(JOBS)
	cp $(BUILD)/varn ./$(EXE)

configure:
	cmake -S . -B $(BUILD) -G Ninja -DCMAKE_BUILD_TYPE=Release $(CMAKE_FLAGS) >/dev/null

run: all
	./$(EXE)

test: configure
	cmake --build $(BUILD) -j $(JOBS)
	ctest --test-dir $(BUILD) --output-on-failure -j $(JOBS) $(CTEST_FLAGS)

unit: configure
	cmake --build $(BUILD) -j $(JOBS)
	ctest --test-dir $(BUILD) --output-on-failure -j $(JOBS) -L unit

clean:
	rm -rf $(BUILD) ./$(EXE)
