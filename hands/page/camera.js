// The webcam, through getUserMedia, with the failures a player meets said in plain words.

export async function openCamera (video)
{
    if (! navigator.mediaDevices?.getUserMedia)
        throw new Error ('This browser gives no camera access to this page. Open it in Chromium or Firefox at the address halcyra-hands printed.');
    let stream;
    try
    {
        stream = await navigator.mediaDevices.getUserMedia ({
            audio: false,
            video: { width: { ideal: 640 }, height: { ideal: 480 }, frameRate: { ideal: 30 }, facingMode: 'user' },
        });
    }
    catch (e)
    {
        const messages = {
            NotAllowedError: 'The browser blocks the camera for this page: allow the camera (the icon in the address bar) and reload.',
            NotFoundError: 'No camera found: plug one in (or check it is enabled) and reload.',
            NotReadableError: 'The camera is busy: close the other program that uses it and reload.',
            OverconstrainedError: 'The camera cannot give a usable picture size.',
        };
        throw new Error (messages[e.name] ?? `The camera could not be opened: ${e.message}`);
    }
    video.srcObject = stream;
    await video.play();
    const track = stream.getVideoTracks()[0];
    return {
        stream, track,
        label: track?.label ?? 'camera',
        stop: () => stream.getTracks().forEach ((t) => t.stop()),
    };
}
