# How the voice's sources may round, for every build that compiles them (the plug-in, and the
# arm64 check of the engine). The kernels select on floats in vector lanes; that needs the
# compiler to know no floating-point traps are in use (the results are the same IEEE operations
# either way). The voice, its filter and its oscillator kernels get no fused multiply-adds: the
# filters feed back and must round exactly as the plain formulas do on every processor, or they
# drift apart over a note, and a hard-edged wave whose phase rounded differently would switch a
# sample early. The partial kernels keep their phases in double precision and the wave kernels
# compute nothing that accumulates, so those may fuse.
function(halcyra_engine_rounding engine_dir)
    set_source_files_properties("${engine_dir}/PadSynthVoice.cpp" "${engine_dir}/VoicePhaseKernels.cpp"
                                "${engine_dir}/VoiceOscillatorKernels.cpp"
        PROPERTIES COMPILE_OPTIONS "-fno-trapping-math;-ffp-contract=off")
    set_source_files_properties("${engine_dir}/VoiceWaveKernels.cpp" "${engine_dir}/VoicePartialKernels.cpp"
        PROPERTIES COMPILE_OPTIONS "-fno-trapping-math;-ffp-contract=fast")
endfunction()
