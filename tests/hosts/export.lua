-- The export both session scripts make: the session from frame 0 to `frames` as a 32-bit float
-- WAV file at the session rate, export_dir/export.wav. Loaded with dofile; defines export_session.

function export_session(export_dir, frames)
  -- 32-bit float WAV at the session rate: no dither, normalisation, trimming or added silence.
  local preset_id = "8c6f2a3e-4d1b-4f7a-9e05-6a2b1c3d4e5f"
  local format_id = "5e4d3c2b-1a09-4f8e-8d7c-6b5a49382716"
  local export_config = ARDOUR.user_config_directory(-1) .. "/export"
  os.execute("mkdir -p '" .. export_config .. "'")
  local function write_file(path, text)
    local f = assert(io.open(path, "w"))
    f:write(text)
    f:close()
  end
  write_file(export_config .. "/session-test.format", [[
<?xml version="1.0" encoding="UTF-8"?>
<ExportFormatSpecification name="session test" id="]] .. format_id .. [[" with-cue="false" with-toc="false" with-mp4chaps="false" command="" analyse="false" soundcloud-upload="false">
  <Encoding id="F_WAV" type="T_Sndfile" extension="wav" name="WAV" has-sample-format="true" channel-limit="256"/>
  <SampleRate rate="1"/>
  <SRCQuality quality="SRC_SincBest"/>
  <EncodingOptions>
    <Option name="sample-format" value="SF_Float"/>
    <Option name="dithering" value="D_None"/>
    <Option name="tag-metadata" value="false"/>
    <Option name="tag-support" value="false"/>
    <Option name="broadcast-info" value="false"/>
  </EncodingOptions>
  <Processing>
    <Normalize enabled="false" loudness="no" dbfs="0" lufs="-23" dbtp="-1"/>
    <Silence>
      <Start><Trim enabled="false"/><Add enabled="false"><Duration format="Samples" samples="0"/></Add></Start>
      <End><Trim enabled="false"/><Add enabled="false"><Duration format="Samples" samples="0"/></Add></End>
    </Silence>
  </Processing>
</ExportFormatSpecification>
]])
  write_file(export_config .. "/session-test.preset", [[
<?xml version="1.0" encoding="UTF-8"?>
<ExportPreset id="]] .. preset_id .. [[" name="session test">
  <ExportFormat id="]] .. format_id .. [["/>
  <ExportFilename>
    <Folder relative="0" path="]] .. export_dir .. [["/>
    <Field name="label" enabled="1"/>
    <Field name="session" enabled="0"/>
    <Field name="snapshot" enabled="0"/>
    <Field name="timespan" enabled="0"/>
    <Field name="revision" enabled="0"/>
    <Field name="time" enabled="0" value="T_None"/>
    <Field name="date" enabled="0" value="D_None"/>
  </ExportFilename>
</ExportPreset>
]])

  local export = Session:simple_export()
  export:set_name("export")
  export:set_folder(export_dir)
  export:set_range(0, frames)
  assert(export:set_preset(preset_id), "Ardour does not take the export preset")
  assert(export:check_outputs(), "the master bus has no outputs to export")
  assert(export:run_export(), "the export failed")
end
