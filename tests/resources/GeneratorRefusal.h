#pragma once

#include "resources/generator/Generator.h"

#include <gtest/gtest.h>

#include <exception>

namespace qor::test
{
/** The generator refuses the request with the build's error, whose message names the request's
    resource number. */
inline void expectGeneratorRefuses (const char* generator, const qor::resgen::Request& r)
{
    const auto fn = qor::resgen::findGenerator (generator);
    ASSERT_NE (fn, nullptr) << generator;
    try
    {
        fn (r);
        ADD_FAILURE() << generator << " accepted a bad request";
    }
    catch (const std::exception& e)
    {
        EXPECT_TRUE (juce::String (e.what()).contains ("resource " + juce::String (r.number) + ":")) << e.what();
    }
}
} // namespace qor::test
