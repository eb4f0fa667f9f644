// The Metal stand-in's own behaviour: compiler messages, faults, command-buffer errors,
// queue order and autorelease pools.

#include <Metal/Metal.hpp>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <csignal>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <regex>
#include <string>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

#include "TestSupport.h"

namespace {
namespace fs = std::filesystem;

using ::testing::HasSubstr;

// The pattern the effect uses to list compiler errors: position, kind, message, echoed line.
const std::regex kCompilerMessage(R"((\d+:\d+).*(error): (.*)\n(?:\s*)(.*)\n)");

// Each element becomes v * 2 + k, with k bound by setBytes at index 1. The steps don't commute, so
// the final value shows the order they ran in.
constexpr const char* kStepSource = R"(#include <metal_stdlib>
using namespace metal;

// v = v * 2 + k for every element: the result depends on the order of the steps.
kernel void Step(device float* v [[buffer(0)]], constant float& k [[buffer(1)]],
                 uint2 position [[thread_position_in_grid]]) {
    v[position.x] = v[position.x] * 2.0f + k;
}
)";

// Every test runs inside an autorelease pool made in SetUp and released in TearDown. Everything
// these helpers autorelease, the device included, therefore lives until the test ends.
class MetalStandIn : public ::testing::Test {
protected:
    void SetUp() override {
        pool_ = NS::AutoreleasePool::alloc()->init();
        device_ = MTL::CreateSystemDefaultDevice()->autorelease();
    }
    void TearDown() override { pool_->release(); }

    // The library of the source and the error the compile left, both autoreleased.
    std::pair<MTL::Library*, NS::Error*> compile(const char* source) {
        NS::Error* error = nullptr;
        MTL::Library* library = device_->newLibrary(NS::String::string(source), nullptr, &error);
        // Only the library is autoreleased here; the error pointer is passed back as the compile
        // left it.
        return {library ? library->autorelease() : nullptr, error};
    }

    MTL::ComputePipelineState* stepPipeline() {
        MTL::Library* library = compile(kStepSource).first;
        MTL::Function* step = library->newFunction(NS::String::string("Step"))->autorelease();
        NS::Error* error = nullptr;
        return device_->newComputePipelineState(step, &error)->autorelease();
    }

    MTL::CommandBuffer* encodeStep(MTL::CommandQueue* queue, MTL::ComputePipelineState* pipeline, MTL::Buffer* values,
                                   float k, bool bindValues = true) {
        MTL::CommandBuffer* commands = queue->commandBuffer();
        MTL::ComputeCommandEncoder* encoder = commands->computeCommandEncoder();
        encoder->setComputePipelineState(pipeline);
        if (bindValues) encoder->setBuffer(values, 0, 0);
        encoder->setBytes(&k, sizeof k, 1);
        // One threadgroup with one thread per float: the 64-element buffer gets 64 threads, and
        // Step's index position.x covers each element once.
        encoder->dispatchThreadgroups(MTL::Size(1, 1, 1), MTL::Size(values->length() / sizeof(float), 1, 1));
        encoder->endEncoding();
        return commands;
    }

    NS::AutoreleasePool* pool_ = nullptr;
    MTL::Device* device_ = nullptr;
};

TEST_F(MetalStandIn, FailedCompileGivesNoLibraryAndEachErrorWithItsSourceLine) {
    const char* source =
        "#include <metal_stdlib>\n"
        "kernel void K(device float* v [[buffer(0)]], uint2 p [[thread_position_in_grid]]) {\n"
        "    v[p.x] = undeclaredOne;\n"
        "    int unused = 0;\n"
        "    v[p.y] = undeclaredTwo;\n"
        "}\n";
    auto [library, error] = compile(source);
    EXPECT_EQ(library, nullptr);
    ASSERT_NE(error, nullptr);
    EXPECT_EQ(error->code(), MTL::LibraryErrorCompileFailure);
    const std::string description = error->localizedDescription()->utf8String();

    std::vector<std::string> positions, echoes;
    for (std::sregex_iterator m(description.begin(), description.end(), kCompilerMessage), end; m != end; ++m) {
        positions.push_back((*m)[1]);
        echoes.push_back((*m)[4]);
    }
    EXPECT_EQ(positions, (std::vector<std::string>{"3:14", "5:14"})) << description;
    EXPECT_EQ(echoes, (std::vector<std::string>{"v[p.x] = undeclaredOne;", "v[p.y] = undeclaredTwo;"}));
    EXPECT_THAT(description, HasSubstr("program_source:3:14: error: "));
}

TEST_F(MetalStandIn, WarningsOnlyGiveALibraryAndAnErrorHoldingThem) {
    const char* source =
        "#include <metal_stdlib>\n"
        "kernel void K(device float* v [[buffer(0)]], uint2 p [[thread_position_in_grid]]) {\n"
        "    int unused = 0;\n"
        "    v[p.x] = 1.0f;\n"
        "}\n";
    auto [library, error] = compile(source);
    ASSERT_NE(library, nullptr);
    ASSERT_NE(error, nullptr);
    // Warnings alone still produce a library; the error object only carries them, under the
    // warning code.
    EXPECT_EQ(error->code(), MTL::LibraryErrorCompileWarning);
    const std::string description = error->localizedDescription()->utf8String();
    EXPECT_THAT(description, HasSubstr("program_source:3:9: warning: unused variable"));
    // The effect's error pattern must not mistake a warning for an error.
    EXPECT_FALSE(std::regex_search(description, kCompilerMessage));
    MTL::Function* function = library->newFunction(NS::String::string("K"));
    EXPECT_NE(function, nullptr);
    if (function) function->release();
}

TEST_F(MetalStandIn, UnknownFunctionNameIsNull) {
    MTL::Library* library = compile(kStepSource).first;
    ASSERT_NE(library, nullptr);
    // An unknown name yields null rather than an error, and MetalRunner::prepare checks for
    // exactly this null before building a pipeline.
    EXPECT_EQ(library->newFunction(NS::String::string("Missing")), nullptr);
}

TEST_F(MetalStandIn, KernelArgumentWithoutBindingIsACompileError) {
    // A kernel argument without a [[buffer(n)]] attribute is refused at compile time, and the
    // message matches the effect's error pattern.
    auto [library, error] = compile("kernel void K(device float* v, uint2 p [[thread_position_in_grid]]) {}\n");
    EXPECT_EQ(library, nullptr);
    ASSERT_NE(error, nullptr);
    EXPECT_TRUE(std::regex_search(std::string(error->localizedDescription()->utf8String()), kCompilerMessage));
}

TEST_F(MetalStandIn, CommandBuffersOfAQueueRunInCommitOrder) {
    MTL::ComputePipelineState* pipeline = stepPipeline();
    MTL::CommandQueue* queue = device_->newCommandQueue()->autorelease();
    const std::vector<float> start(64, 1.0f);
    MTL::Buffer* values = device_->newBuffer(start.data(), start.size() * sizeof(float), 0)->autorelease();
    // Tracks on the host the value every element should reach after the same twelve steps. With k
    // cycling 0, 1, 2, it goes 1, 2, 5, 12, 24 and on to 6436, all integers exact in float, so
    // EXPECT_EQ holds exactly. Swapping the first two steps would give 6 instead of 5.
    float expected = 1.0f;
    MTL::CommandBuffer* last = nullptr;
    for (int k = 0; k < 12; ++k) {
        last = encodeStep(queue, pipeline, values, float(k % 3));
        last->commit();   // no wait: the next one queues behind it
        expected = expected * 2.0f + float(k % 3);
    }
    // Waiting on the last command buffer is enough only because the queue runs them in commit
    // order, which is what this test checks.
    last->waitUntilCompleted();
    EXPECT_EQ(last->status(), MTL::CommandBufferStatusCompleted);
    EXPECT_EQ(last->error(), nullptr);
    const float* result = static_cast<const float*>(values->contents());
    for (size_t i = 0; i < start.size(); ++i) EXPECT_EQ(result[i], expected);
}

TEST_F(MetalStandIn, UnboundBufferFailsTheCommandBuffer) {
    MTL::CommandQueue* queue = device_->newCommandQueue()->autorelease();
    const float zero = 0.0f;
    MTL::Buffer* values = device_->newBuffer(&zero, sizeof zero, 0)->autorelease();
    // With bindValues false, buffer 0 is left unbound; the failure shows on the command buffer
    // after it runs, not while encoding.
    MTL::CommandBuffer* commands = encodeStep(queue, stepPipeline(), values, 1.0f, false);
    commands->commit();
    commands->waitUntilCompleted();
    EXPECT_EQ(commands->status(), MTL::CommandBufferStatusError);
    ASSERT_NE(commands->error(), nullptr);
    EXPECT_THAT(commands->error()->localizedDescription()->utf8String(), HasSubstr("buffer 0"));
}

TEST_F(MetalStandIn, InjectedFaults) {
    // Each fault is switched on for one call and off again, so the later steps still get working
    // buffers and pipelines.
    device_->setStandInFault(MTL::StandInFault::BufferCreation, true);
    EXPECT_EQ(device_->newBuffer(16, 0), nullptr);
    device_->setStandInFault(MTL::StandInFault::BufferCreation, false);

    MTL::Library* library = compile(kStepSource).first;
    MTL::Function* step = library->newFunction(NS::String::string("Step"))->autorelease();
    device_->setStandInFault(MTL::StandInFault::PipelineCreation, true);
    NS::Error* error = nullptr;
    EXPECT_EQ(device_->newComputePipelineState(step, &error), nullptr);
    EXPECT_NE(error, nullptr);
    device_->setStandInFault(MTL::StandInFault::PipelineCreation, false);

    // The error is there as soon as commit returns, and nothing runs.
    device_->setStandInFault(MTL::StandInFault::CommandBufferError, true);
    MTL::CommandQueue* queue = device_->newCommandQueue()->autorelease();
    const float one = 1.0f;
    MTL::Buffer* values = device_->newBuffer(&one, sizeof one, 0)->autorelease();
    MTL::CommandBuffer* commands = encodeStep(queue, stepPipeline(), values, 5.0f);
    commands->commit();
    EXPECT_NE(commands->error(), nullptr);
    commands->waitUntilCompleted();
    // Still 1, not 1 * 2 + 5 = 7: the failed command buffer never ran Step.
    EXPECT_EQ(*static_cast<const float*>(values->contents()), 1.0f);
}

// A run that a signal ends while the stand-in compiles leaves nothing in its temporary folder, whether the signal
// reaches the run alone (its compiler then finishes on its own) or its whole process group, as Ctrl-C does.
TEST(MetalStandInCompile, ASignalWhileCompilingLeavesNothingInTheTemporaryFolder) {
    // The wrapper compiler lives in its own temporary folder, apart from the folder each run uses
    // as TMPDIR.
    const qvtest::TempDir tools;
    // A compiler that says it has started (on descriptor 9, which the run leaves open for it) and then compiles.
    const fs::path compiler = tools.path() / "compiler";
    std::ofstream(compiler) << "#!/bin/sh\necho started >&9\nexec c++ \"$@\"\n";
    fs::permissions(compiler, fs::perms::owner_all);
    // Orphaned compilers become this process's children, so that the test can wait until they are done.
    ASSERT_EQ(prctl(PR_SET_CHILD_SUBREAPER, 1), 0);

    // Four runs: SIGTERM and SIGINT, each sent first to the run alone and then to its whole
    // process group.
    for (const bool wholeGroup : {false, true}) {
        for (const int signal : {SIGTERM, SIGINT}) {
            SCOPED_TRACE(std::string(strsignal(signal)) + (wholeGroup ? " to the process group" : " to the run"));
            const qvtest::TempDir temporary;
            int started[2];
            ASSERT_EQ(pipe(started), 0);
            const pid_t run = fork();
            ASSERT_GE(run, 0);
            if (run == 0) {
                // The child gets its own process group so that kill(-run) reaches it and its
                // compiler but not the test process.
                setpgid(0, 0);
                // The pipe's write end becomes descriptor 9, where the wrapper writes "started".
                dup2(started[1], 9);
                // TMPDIR points at a fresh empty folder and QV_METAL_CXX at the wrapper, so the
                // signal lands during the compile below.
                setenv("TMPDIR", temporary.str().c_str(), 1);
                setenv("QV_METAL_CXX", compiler.c_str(), 1);
                NS::AutoreleasePool* pool = NS::AutoreleasePool::alloc()->init();
                MTL::Device* device = MTL::CreateSystemDefaultDevice();
                NS::Error* error = nullptr;
                const std::string source = std::string(kStepSource) + "// signal " + std::to_string(signal) + "\n";
                device->newLibrary(NS::String::string(source.c_str()), nullptr, &error);
                pool->release();
                _exit(0);
            }
            // setpgid is called here as well as in the child, so the group exists before kill
            // whichever process runs first.
            setpgid(run, run);
            // With the parent's write end closed, read returns 0 instead of blocking if the child
            // ends before the compiler ever starts.
            close(started[1]);
            char word[8] = {};
            ASSERT_GT(read(started[0], word, sizeof word), 0) << "the compiler did not start";
            close(started[0]);
            kill(wholeGroup ? -run : run, signal);
            int status = 0;
            ASSERT_EQ(waitpid(run, &status, 0), run);
            // The run must end by the signal itself, not by exiting on its own.
            EXPECT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == signal);
            // Waits for every remaining child, including compilers orphaned onto this subreaper.
            // It stops only when waitpid fails with something other than EINTR, so the folder is
            // checked after all of them are done.
            while (waitpid(-1, nullptr, 0) > 0 || errno == EINTR) {
            }
            std::vector<std::string> left;
            for (const auto& entry : fs::directory_iterator(temporary.path())) left.push_back(entry.path().filename());
            EXPECT_EQ(left, std::vector<std::string>{});
        }
    }
    // Turns the subreaper role off again for the rest of the test process.
    prctl(PR_SET_CHILD_SUBREAPER, 0);
}

TEST(MetalStandInPool, ReleasingAPoolReleasesWhatWasAutoreleasedIntoIt) {
    NS::AutoreleasePool* pool = NS::AutoreleasePool::alloc()->init();
    NS::String* text = NS::String::string("kept")->retain();
    // The count is 2: one reference that string() autoreleased into the pool, plus the one that
    // retain adds.
    EXPECT_EQ(text->retainCount(), 2u);
    pool->release();
    // Releasing the pool drops only its own reference; the retained one keeps the string readable.
    EXPECT_EQ(text->retainCount(), 1u);
    EXPECT_STREQ(text->utf8String(), "kept");
    text->release();
}

}  // namespace
