#!/usr/bin/python3
"""Writes mido_running_status.mid with python3-mido, an independent writer:
a conductor track with a tempo change, and a track using running status,
a SysEx message and a program change."""
import os
import mido

here = os.path.dirname(os.path.abspath(__file__))
f = mido.MidiFile(type=1, ticks_per_beat=240)
f.tracks.append(mido.MidiTrack([
    mido.MetaMessage('set_tempo', tempo=500000, time=0),
    mido.MetaMessage('track_name', name='cond', time=0),
    mido.MetaMessage('set_tempo', tempo=1000000, time=480),
]))
f.tracks.append(mido.MidiTrack([
    mido.Message('program_change', channel=1, program=30, time=0),
    mido.Message('note_on', channel=1, note=60, velocity=100, time=0),
    mido.Message('note_on', channel=1, note=64, velocity=90, time=120),
    mido.Message('note_on', channel=1, note=67, velocity=80, time=120),
    mido.Message('sysex', data=[0x7E, 0x7F, 0x09, 0x01], time=0),
    mido.Message('note_on', channel=1, note=60, velocity=0, time=240),
    mido.Message('note_on', channel=1, note=64, velocity=0, time=0),
    mido.Message('note_on', channel=1, note=67, velocity=0, time=0),
    mido.Message('control_change', channel=1, control=7, value=127, time=480),
]))
f.save(os.path.join(here, 'mido_running_status.mid'))
