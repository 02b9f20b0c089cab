# How the voice's sources may round, for every build that compiles them (the plug-in, and the
# arm64 check of the engine). The kernels select on floats in vector lanes; that needs the
# compiler to know no floating-point traps are in use (the results are the same IEEE operations
# either way). The pitch and phase kernels get no fused multiply-adds: the phases must round
# exactly as the plain formulas do on every processor, or they drift apart over a note. The
# partial kernels sum their phases in double precision and the wave kernels compute nothing that
# accumulates, so both may fuse.
function(halcyra_engine_rounding engine_dir)
    set_source_files_properties("${engine_dir}/PadSynthVoice.cpp" "${engine_dir}/VoicePhaseKernels.cpp"
        PROPERTIES COMPILE_OPTIONS "-fno-trapping-math;-ffp-contract=off")
    set_source_files_properties("${engine_dir}/VoiceWaveKernels.cpp" "${engine_dir}/VoicePartialKernels.cpp"
        PROPERTIES COMPILE_OPTIONS "-fno-trapping-math;-ffp-contract=fast")
endfunction()
